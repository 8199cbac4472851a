#pragma once

#include <QMainWindow>
#include <QPointer>
#include <string>

#include "core/design_session.h"
#include "core/entry_texts.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmarq {

class CrLfTextBox;
class Form2;

// Form1, the main window: five entries, Calculate, the results box and the menu bar commands
// Report_Header, Generate_Report and Help. It holds no design logic: each event goes to the
// DesignSession, the report writer or the header dialog, and the window shows the texts it
// gets back. A fault is shown in a message box and the window stays usable.
class Form1 : public QMainWindow {
    Q_OBJECT

  public:
    // `model` is the program's edition; `reportHeader` lives for the whole run and may outlive
    // the window, since the header dialog can stay open after the window has closed.
    Form1(const CircuitModel& model, std::string& reportHeader);

    const DesignSession& session() const { return session_; }

  private:
    EntryTexts entryTexts() const;
    void onCalculateClicked();
    void onInitializeClicked();
    void onReportHeaderClicked();
    void onGenerateReportClicked();
    void onHelpClicked();
    void showFault(const QString& what, const QString& advice);

    DesignSession session_;
    std::string& reportHeader_;
    QPointer<Form2> form2_;

    CrLfTextBox* text1_;     // results box
    QLineEdit* text2_;       // Elevation
    QLineEdit* text3_;       // LoBaro
    QLineEdit* text4_;       // HiBaro
    QLineEdit* text5_;       // LoVolt
    QLineEdit* text6_;       // HiVolt
    QPushButton* command1_;  // Calculate
    QPushButton* command2_;  // Initialize, never shown
};

}  // namespace velmarq

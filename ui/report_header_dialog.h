#pragma once

#include <QWidget>
#include <string>

class QPushButton;

namespace velmarq {

class CrLfTextBox;

// Form2, the report header dialog: a top-level window of its own (no owner, modeless) with the
// header text and Done. Done stores the whole text in the program's report header and closes
// the dialog; the window's close button closes it without storing. Closing destroys it.
// It is a plain widget, not a QDialog, so Escape does not close it.
class Form2 : public QWidget {
    Q_OBJECT

  public:
    // `reportHeader` outlives the dialog: it lives for the whole run.
    explicit Form2(std::string& reportHeader);

  private:
    void onDoneClicked();

    std::string& reportHeader_;
    CrLfTextBox* text1_;     // the header text
    QPushButton* command1_;  // Done
};

}  // namespace velmarq

#pragma once

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <string>

#include "ui/crlf_text_box.h"
#include "ui/main_window.h"
#include "ui/report_header_dialog.h"

namespace velmarq::testing {

// A new empty folder as the current one for as long as it lives, as a program started there
// has it: the report lands in it. The previous current folder comes back at the end.
class TemporaryWorkingFolder {
  public:
    TemporaryWorkingFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(folder_.path()); }
    ~TemporaryWorkingFolder() { QDir::setCurrent(previous_); }
    TemporaryWorkingFolder(const TemporaryWorkingFolder&) = delete;
    TemporaryWorkingFolder& operator=(const TemporaryWorkingFolder&) = delete;

  private:
    QString previous_;
    QTemporaryDir folder_;
};

// The bytes of a file, or "<missing>" when it cannot be read.
inline QByteArray ReadFile(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

template <class Widget>
Widget* Child(const QWidget& window, const char* name) {
    auto* child = window.findChild<Widget*>(name);
    if (!child) qFatal("no child %s", name);
    return child;
}

inline QAction* MenuItem(const Form1& window, const char* name) {
    for (QAction* action : window.menuBar()->actions()) {
        if (action->objectName() == name) return action;
    }
    qFatal("no menu item %s", name);
}

// The report header dialog that is open, if any.
inline Form2* OpenForm2() {
    Form2* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Form2*>(widget); dialog && dialog->isVisible())
            found = dialog;
    }
    return found;
}

// Replaces an entry's text as a user would: select all, then type.
inline void TypeInto(QWidget* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) QTest::keyClick(box, Qt::Key_Delete);
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, c.toLatin1());
        } else {
            // QTest knows only ASCII keys; this is the event a keyboard layout with the
            // character sends
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
        }
    }
}

// Closes every message box that opens while it lives and keeps their texts, so that no test
// ever waits for a person.
class MessageBoxCloser {
  public:
    MessageBoxCloser() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts_ += box->text() + "\n" + box->informativeText();
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }
    const QStringList& texts() const { return texts_; }

  private:
    QTimer timer_;
    QStringList texts_;
};

}  // namespace velmarq::testing

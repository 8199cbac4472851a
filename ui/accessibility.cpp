#include "ui/accessibility.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QMainWindow>
#include <QMenuBar>

#include "ui/report_header_dialog.h"

namespace velmarq {

namespace {

template <class Widget>
Widget& Find(const QWidget& window, const char* name) {
    auto* widget = window.findChild<Widget*>(name);
    if (!widget) qFatal("%s has no control %s", qPrintable(window.objectName()), name);
    return *widget;
}

// A multi-line text box; its viewport, which the reader lists as its child, is the same box.
void DescribeTextBox(QWidget& window, const char* name, const QString& accessibleName,
                     const QString& description) {
    auto& box = Find<QAbstractScrollArea>(window, name);
    box.setAccessibleName(accessibleName);
    box.setAccessibleDescription(description);
    box.viewport()->setAccessibleName(accessibleName);
}

// Qt presents a top-level window that is a plain widget as a filler inside the application,
// where a reader looks for a window; the header dialog is one, so that Escape does not close it.
QAccessibleInterface* PresentForm2AsWindow(const QString& /*className*/, QObject* object) {
    auto* form2 = qobject_cast<Form2*>(object);
    return form2 ? new QAccessibleWidget(form2, QAccessible::Window) : nullptr;
}

}  // namespace

void PresentWindowsToScreenReaders() { QAccessible::installFactory(PresentForm2AsWindow); }

void DescribeForm1ForScreenReaders(QMainWindow& form1) {
    DescribeTextBox(form1, "Text1", QStringLiteral("Results"),
                    QStringLiteral("The result lines of the last Calculate, or the help text. "
                                   "Generate_Report writes this text into the report."));
    form1.centralWidget()->setAccessibleName(QStringLiteral("Entries and results"));
    form1.menuBar()->setAccessibleName(QStringLiteral("Commands"));
}

void DescribeForm2ForScreenReaders(QWidget& form2) {
    DescribeTextBox(form2, "Text1", QStringLiteral("Report header"),
                    QStringLiteral("Done stores this text; the report puts it before the "
                                   "entries."));
}

}  // namespace velmarq

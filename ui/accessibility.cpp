#include "ui/accessibility.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include "ui/report_header_dialog.h"

namespace velmarq {

namespace {

// Each label stands to the right of the entry it names; the description says what the short
// caption stands for.
struct LabelledEntry {
    const char* label;
    const char* entry;
    const char* description;
};
constexpr LabelledEntry kLabelledEntries[] = {
    {"Label1", "Text2", "The site elevation, in feet."},
    {"Label2", "Text3",
     "The lowest barometric reading to be shown, in inches of mercury corrected to sea level."},
    {"Label3", "Text4",
     "The highest barometric reading to be shown, in inches of mercury corrected to sea level."},
    {"Label4", "Text5", "The output voltage wanted at the lowest reading, in volts."},
    {"Label5", "Text6", "The output voltage wanted at the highest reading, in volts."},
};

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
    for (const LabelledEntry& row : kLabelledEntries) {
        auto& entry = Find<QWidget>(form1, row.entry);
        Find<QLabel>(form1, row.label).setBuddy(&entry);
        entry.setAccessibleDescription(QString::fromUtf8(row.description));
    }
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

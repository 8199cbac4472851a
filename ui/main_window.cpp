#include "ui/main_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <iterator>
#include <limits>

#include "core/entry_texts.h"
#include "core/fault.h"
#include "files/write_failure.h"
#include "report/output_file.h"
#include "report/report_file.h"
#include "ui/accessibility.h"
#include "ui/crlf_text_box.h"
#include "ui/fault_message.h"
#include "ui/help_text.h"
#include "ui/one_line_entry.h"
#include "ui/report_header_dialog.h"
#include "ui/twips.h"

namespace velmarq {

namespace {

constexpr QSize kClientSize = TwipsSize(5595, 3900);

// One row of the entry column: an entry, and its label to its right on the same top. The label
// is the entry's buddy, which gives a screen reader its name; the description says what the
// short caption stands for.
struct EntryRow {
    const char* entryName;
    const char* labelName;
    EntryField field;  // the entry's initial text in InitialEntryTexts(); the label's caption
    QRect entryPlace;
    QRect labelPlace;
    const char* description;
};

// The entry column, top to bottom, row by row as kEntryFields lists the entries.
constexpr EntryRow kEntryRows[] = {
    {"Text2", "Label1", kEntryFields[0], TwipsRect(360, 480, 855, 285),
     TwipsRect(1440, 480, 735, 255), "The site elevation, in feet."},
    {"Text3", "Label2", kEntryFields[1], TwipsRect(360, 960, 855, 285),
     TwipsRect(1440, 960, 735, 255),
     "The lowest barometric reading to be shown, in inches of mercury corrected to sea level."},
    {"Text4", "Label3", kEntryFields[2], TwipsRect(360, 1440, 855, 285),
     TwipsRect(1440, 1440, 615, 255),
     "The highest barometric reading to be shown, in inches of mercury corrected to sea level."},
    {"Text5", "Label4", kEntryFields[3], TwipsRect(360, 1920, 855, 285),
     TwipsRect(1440, 1920, 735, 255), "The output voltage wanted at the lowest reading, in volts."},
    {"Text6", "Label5", kEntryFields[4], TwipsRect(360, 2400, 855, 285),
     TwipsRect(1440, 2400, 615, 255),
     "The output voltage wanted at the highest reading, in volts."},
};
static_assert(std::size(kEntryRows) == std::size(kEntryFields), "one row for each entry");

QLineEdit* AddEntry(QWidget* parent, const char* name, const char* initialText, QRect place) {
    auto* entry = new OneLineEntry(initialText, parent);
    entry->setObjectName(name);
    entry->setGeometry(place);
    entry->setMaxLength(std::numeric_limits<int>::max());
    return entry;
}

void AddLabel(QWidget* parent, const char* name, const char* caption, QRect place, QWidget* buddy) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setBuddy(buddy);
}

QPushButton* AddButton(QWidget* parent, const char* name, const char* caption, QRect place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

Form1::Form1(const CircuitModel& model, std::string& reportHeader)
    : session_(model), reportHeader_(reportHeader) {
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8("Velmarq \u2014 \u00a9 2026 Velmarq"));

    auto* client = new QWidget(this);
    client->setObjectName("client");
    setCentralWidget(client);

    text1_ = new CrLfTextBox(client);
    text1_->setObjectName("Text1");
    text1_->setGeometry(TwipsRect(2640, 240, 2775, 3135));
    command1_ = AddButton(client, "Command1", "Calculate", TwipsRect(2040, 3480, 975, 255));
    // The entries first, then their labels, as the window's children have always been ordered.
    QLineEdit** const entries[] = {&text2_, &text3_, &text4_, &text5_, &text6_};
    static_assert(std::size(entries) == std::size(kEntryRows));
    const EntryTexts initial = InitialEntryTexts();
    for (std::size_t i = 0; i < std::size(kEntryRows); ++i) {
        const EntryRow& row = kEntryRows[i];
        *entries[i] =
            AddEntry(client, row.entryName, (initial.*row.field.text).c_str(), row.entryPlace);
        (*entries[i])->setAccessibleDescription(QString::fromUtf8(row.description));
    }
    for (std::size_t i = 0; i < std::size(kEntryRows); ++i) {
        const EntryRow& row = kEntryRows[i];
        AddLabel(client, row.labelName, row.field.label, row.labelPlace, *entries[i]);
    }
    command2_ = AddButton(client, "Command2", "Initialize", TwipsRect(1800, 2640, 735, 315));
    command2_->hide();

    QWidget* tabOrder[] = {text1_, command1_, text2_, text3_, text4_, text5_, text6_};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // Three commands directly on the bar: no drop-down, no shortcut, no access key.
    QAction* rpthdr = menuBar()->addAction("Report_Header");
    QAction* prtrpt = menuBar()->addAction("Generate_Report");
    QAction* mnuHelp = menuBar()->addAction("Help");
    rpthdr->setObjectName("rpthdr");
    prtrpt->setObjectName("prtrpt");
    mnuHelp->setObjectName("mnuHelp");
    connect(rpthdr, &QAction::triggered, this, &Form1::onReportHeaderClicked);
    connect(prtrpt, &QAction::triggered, this, &Form1::onGenerateReportClicked);
    connect(mnuHelp, &QAction::triggered, this, &Form1::onHelpClicked);

    connect(command1_, &QPushButton::clicked, this, &Form1::onCalculateClicked);
    connect(command2_, &QPushButton::clicked, this, &Form1::onInitializeClicked);
    // Every change of an entry, typed or set by the program, makes the design stale.
    for (QLineEdit* entry : {text2_, text3_, text4_, text5_, text6_}) {
        connect(entry, &QLineEdit::textChanged, this, [this] { session_.EntryChanged(); });
    }

    // The client area keeps the size it was drawn at; the menu bar comes on top of it.
    resize(kClientSize.width(), kClientSize.height() + menuBar()->sizeHint().height());
    text1_->setFocus();
    DescribeForm1ForScreenReaders(*this);
}

EntryTexts Form1::entryTexts() const {
    return {text2_->text().toStdString(), text3_->text().toStdString(),
            text4_->text().toStdString(), text5_->text().toStdString(),
            text6_->text().toStdString()};
}

void Form1::onCalculateClicked() {
    try {
        session_.Calculate(entryTexts(),
                           [this](const std::string& results) { text1_->setCrlfText(results); });
    } catch (const DesignFault& fault) {
        showFault(FromUtf8(fault.what()),
                  "The entries and the report header are kept. Correct the entry and press "
                  "Calculate again.");
    }
}

void Form1::onInitializeClicked() {
    try {
        session_.InitializeOnly(entryTexts());
    } catch (const DesignFault& fault) {
        showFault(FromUtf8(fault.what()), {});
    }
}

void Form1::onReportHeaderClicked() {
    if (form2_) return;  // open already: not reset, not raised
    form2_ = new Form2(reportHeader_);
    form2_->show();
}

void Form1::onGenerateReportClicked() {
    try {
        WriteReportFile(reportHeader_, entryTexts(), text1_->crlfText());
    } catch (const ReportWriteError& error) {
        // A file written in place (a link, several names) may be torn when the write fails
        // half way on a disk that cannot reserve room first; then it is not unchanged.
        const QString kept("The previous report, if there was one, is unchanged.");
        showFault(FromUtf8(error.what()),
                  error.oldReportKept() ? kept : FromUtf8(TornFileNotice(kReportContents)));
    }
}

void Form1::onHelpClicked() { text1_->setCrlfText(kHelpText); }

void Form1::showFault(const QString& what, const QString& advice) {
    ShowFaultMessage(this, windowTitle(), what, advice);
}

}  // namespace velmarq

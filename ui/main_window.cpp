#include "ui/main_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <limits>

#include "core/fault.h"
#include "report/report_file.h"
#include "ui/crlf_text_box.h"
#include "ui/fault_message.h"
#include "ui/help_text.h"
#include "ui/one_line_entry.h"
#include "ui/report_header_dialog.h"
#include "ui/twips.h"

namespace velmarq {

namespace {

constexpr QSize kClientSize = TwipsSize(5595, 3900);

QLineEdit* AddEntry(QWidget* parent, const char* name, const char* initialText, QRect place) {
    auto* entry = new OneLineEntry(initialText, parent);
    entry->setObjectName(name);
    entry->setGeometry(place);
    entry->setMaxLength(std::numeric_limits<int>::max());
    return entry;
}

void AddLabel(QWidget* parent, const char* name, const char* caption, QRect place) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(place);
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
    text2_ = AddEntry(client, "Text2", "0", TwipsRect(360, 480, 855, 285));
    text3_ = AddEntry(client, "Text3", "28", TwipsRect(360, 960, 855, 285));
    text4_ = AddEntry(client, "Text4", "31", TwipsRect(360, 1440, 855, 285));
    text5_ = AddEntry(client, "Text5", "1.25", TwipsRect(360, 1920, 855, 285));
    text6_ = AddEntry(client, "Text6", "8.25", TwipsRect(360, 2400, 855, 285));
    AddLabel(client, "Label1", kElevationLabel, TwipsRect(1440, 480, 735, 255));
    AddLabel(client, "Label2", kLoBaroLabel, TwipsRect(1440, 960, 735, 255));
    AddLabel(client, "Label3", kHiBaroLabel, TwipsRect(1440, 1440, 615, 255));
    AddLabel(client, "Label4", kLoVoltLabel, TwipsRect(1440, 1920, 735, 255));
    AddLabel(client, "Label5", kHiVoltLabel, TwipsRect(1440, 2400, 615, 255));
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
        showFault(FromUtf8(error.what()), "The previous report, if there was one, is unchanged.");
    }
}

void Form1::onHelpClicked() { text1_->setCrlfText(kHelpText); }

void Form1::showFault(const QString& what, const QString& advice) {
    ShowFaultMessage(this, windowTitle(), what, advice);
}

}  // namespace velmarq

// The main window through its real widgets, on the offscreen platform.
#include <sys/mount.h>
#include <unistd.h>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

#include "core/edition20/edition20_model.h"
#include "core/edition30/edition30_model.h"
#include "core/edition_models.h"
#include "files/write_failure.h"
#include "tests/common/comma_locale.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/initial_results.h"
#include "tests/common/no_fallocate.h"
#include "tests/ui/window_test_support.h"
#include "ui/help_text.h"
#include "ui/velmarq_app.h"

namespace velmarq {

using testing::Child;
using testing::MenuItem;
using testing::MessageBoxCloser;
using testing::ReadFile;
using testing::TypeInto;

namespace {

const Edition20Model kEdition20;
const Edition30Model kEdition30;

const QString kEdition20Results = QString::fromUtf8(testing::kEdition20InitialResults);

// The golden results of every edition of the list, each as the window shows it.
QString InitialResults(Edition edition) {
    return QString::fromUtf8(testing::InitialResults(edition));
}

}  // namespace

// Qt Test runs the private slots in the order they are declared: initTestCase once, then each test
// between an init and a cleanup. A test with a _data partner runs once for each row, with init and
// cleanup around every row, so rows share neither window nor folder. The order matters for the
// last test, which changes the process for good.
class Form1Test : public QObject {
    Q_OBJECT

  private:
    // Given to each window that open() makes. It is declared before window_, so it is destroyed
    // after it.
    std::string header_;
    std::unique_ptr<Form1> window_;
    std::unique_ptr<testing::TemporaryWorkingFolder> folder_;

    // Also replaces a window that is already open; the new one is built before the old one is
    // destroyed.
    void open(const CircuitModel& model) {
        window_ = std::make_unique<Form1>(model, header_);
        window_->show();
        // A QVERIFY that fails here returns from open() only. The test is marked as failed, but
        // its caller goes on.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    // Looked up afresh in each call, because open() may have put another window in place of the
    // last one.
    CrLfTextBox* text1() const { return Child<CrLfTextBox>(*window_, "Text1"); }
    QLineEdit* entry(const char* name) const { return Child<QLineEdit>(*window_, name); }
    void calculate() const {
        QTest::mouseClick(Child<QPushButton>(*window_, "Command1"), Qt::LeftButton);
    }
    void generateReport() const { MenuItem(*window_, "prtrpt")->trigger(); }

  private slots:
    void initTestCase() { SetUpApplication(kEdition20); }

    // The folder comes before the window, and the reports are later read by the bare name
    // "Output.txt", so each test finds only its own.
    void init() {
        header_.clear();
        folder_ = std::make_unique<testing::TemporaryWorkingFolder>();
        open(kEdition20);
    }

    // The dialog is looked for only after the window is gone, so one that went with its window is
    // not deleted twice. One left open by a failed test would otherwise be found by the next. The
    // folder goes last, when nothing is left that could write into it.
    void cleanup() {
        window_.reset();
        if (Form2* dialog = testing::OpenForm2()) delete dialog;
        folder_.reset();
    }

    void clientAreaIsDrawnInTwips() {
        QCOMPARE(window_->centralWidget()->size(), QSize(373, 260));
        // The size above is that of the central widget alone. This makes sure that the menu bar
        // takes its height from outside that area and does not cover the top controls.
        QVERIFY(window_->centralWidget()->geometry().top() >= window_->menuBar()->height());
    }

    // Places are in pixels, relative to the control's parent. The texts are those of a window just
    // opened: the initial entries, and an empty results box.
    void controlsStandWhereDrawn_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::newRow("Text1") << "Text1" << QRect(176, 16, 185, 209) << "";
        QTest::newRow("Command1") << "Command1" << QRect(136, 232, 65, 17) << "Calculate";
        QTest::newRow("Text2") << "Text2" << QRect(24, 32, 57, 19) << "0";
        QTest::newRow("Text3") << "Text3" << QRect(24, 64, 57, 19) << "28";
        QTest::newRow("Text4") << "Text4" << QRect(24, 96, 57, 19) << "31";
        QTest::newRow("Text5") << "Text5" << QRect(24, 128, 57, 19) << "1.25";
        QTest::newRow("Text6") << "Text6" << QRect(24, 160, 57, 19) << "8.25";
        QTest::newRow("Label1") << "Label1" << QRect(96, 32, 49, 17) << "Elevation";
        QTest::newRow("Label2") << "Label2" << QRect(96, 64, 49, 17) << "LoBaro";
        QTest::newRow("Label3") << "Label3" << QRect(96, 96, 41, 17) << "HiBaro";
        QTest::newRow("Label4") << "Label4" << QRect(96, 128, 49, 17) << "LoVolt";
        QTest::newRow("Label5") << "Label5" << QRect(96, 160, 41, 17) << "HiVolt";
        QTest::newRow("Command2") << "Command2" << QRect(120, 176, 49, 21) << "Initialize";
    }
    void controlsStandWhereDrawn() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        auto* control = Child<QWidget>(*window_, qPrintable(name));
        QCOMPARE(control->geometry(), place);
        // At most one of the casts below fits the control. A control of another type leaves this
        // empty, which only the Text1 row expects.
        QString shown;
        if (auto* edit = qobject_cast<QLineEdit*>(control)) shown = edit->text();
        if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
        if (auto* button = qobject_cast<QPushButton*>(control)) shown = button->text();
        if (auto* box = qobject_cast<CrLfTextBox*>(control)) shown = box->toPlainText();
        QCOMPARE(shown, text);
    }

    // The font is chosen so that the layout works as drawn; these rows caught Qt's default
    // size, which clipped "Elevation" and wrapped the resistor lines.
    void captionsAndResultLinesFit_data() {
        // The text column stays null for labels and the button, whose captions the test reads from
        // the widget. For Text1 each row brings one line of one edition's results, since the box
        // itself is still empty.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        for (const char* label : {"Label1", "Label2", "Label3", "Label4", "Label5"}) {
            QTest::newRow(label) << label << QString();
        }
        QTest::newRow("Command1") << "Command1" << QString();
        for (const Edition edition : kEditions) {
            for (const QString& line : InitialResults(edition).split("\r\n")) {
                QTest::newRow(qPrintable(line)) << "Text1" << line;
            }
        }
    }
    void captionsAndResultLinesFit() {
        QFETCH(QString, control);
        QFETCH(QString, text);
        auto* widget = Child<QWidget>(*window_, qPrintable(control));
        const QFontMetrics metrics(widget->font());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(label->text()));
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // The caption has to leave 8 pixels of the width free: the Calculate button, 65 wide,
            // has room for 57.
            QVERIFY(metrics.horizontalAdvance(button->text()) <= button->width() - 8);
            QVERIFY(metrics.height() <= button->height());
        } else {
            auto* box = qobject_cast<CrLfTextBox*>(widget);
            // The viewport leaves out the frame, and the document margin takes its share on both
            // sides. A line wider than this would wrap.
            const int room = box->viewport()->width() - 2 * int(box->document()->documentMargin());
            QVERIFY2(metrics.horizontalAdvance(text) <= room, qPrintable(text));
        }
    }

    void tabOrderAndFocus() {
        // Without an active window focusWidget() is null, so the test has to wait for activation
        // before it asks for the focus or sends a key.
        QApplication::setActiveWindow(window_.get());
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QCOMPARE(QApplication::focusWidget(), text1());
        // Seven steps lead round to Text1 again, so an additional stop anywhere in the chain would
        // show. Command2, which is hidden, is not among them.
        const char* order[] = {"Command1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text1"};
        for (const char* name : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString(name));
        }
        QCOMPARE(text1()->toPlainText(), QString());  // Tab moves on, it types nothing
    }

    void resultsBoxIsAnEditableWrappingBoxWithoutScrollBars() {
        CrLfTextBox* box = text1();
        QVERIFY(!box->isReadOnly());
        QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(box->wordWrapMode(), QTextOption::WordWrap);

        // The Return key makes a new paragraph in the widget; crlfText() must give it back as CR
        // LF.
        TypeInto(box, "first");
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, "second");
        QCOMPARE(box->crlfText(), std::string("first\r\nsecond"));

        // wrapping happens on screen only: the text gains no line breaks
        const std::string longLine(30, 'w');
        const std::string text = longLine + " " + longLine + " " + longLine + "\r\n\r\nend";
        box->setCrlfText(text);
        QCOMPARE(box->crlfText(), text);
        // For a plain text edit this height counts lines, not pixels. The text has three
        // paragraphs, so without wrapping it would be 3. With each long word on a line of its own
        // it is 5.
        QVERIFY(box->document()->documentLayout()->documentSize().height() > 4);  // lines
        // QTextDocument's plain text turns a no-break space into an ordinary blank, so a
        // crlfText() built on it would fail here.
        box->setCrlfText("no\u00a0break");
        QCOMPARE(box->crlfText(), std::string("no\u00a0break"));
    }

    void initializeButtonIsHiddenAndNothingIsDefault() {
        auto* command2 = Child<QPushButton>(*window_, "Command2");
        // isHidden() asks about the button itself, whereas isVisible() would also be false because
        // of a window not yet shown.
        QVERIFY(command2->isHidden());
        for (auto* button : window_->findChildren<QPushButton*>()) {
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
    }

    void menuBarHoldsThreeCommands() {
        // Each command sits on the bar itself and acts at once, with no menu below it. The
        // captions are compared whole, so an "&" added for a mnemonic would fail as well.
        const QList<QAction*> items = window_->menuBar()->actions();
        QCOMPARE(items.size(), 3);
        const char* captions[] = {"Report_Header", "Generate_Report", "Help"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(items[i]->text(), QString(captions[i]));
            QVERIFY(items[i]->menu() == nullptr);
            QVERIFY(items[i]->shortcut().isEmpty());
        }
    }

    void captionAndIcon() {
        QVERIFY(window_->windowTitle().startsWith("Velmarq "));
        QVERIFY(window_->windowTitle().contains("2026"));
        const QIcon icon = QApplication::windowIcon();
        // The parentheses keep the commas of the braced list from being read as commas between the
        // arguments of the macro.
        QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
        QCOMPARE(QApplication::applicationVersion(), QString("1.00"));
    }

    void entriesHaveNoLengthLimit() {
        // QLineEdit stops at 32767 characters unless told otherwise, so 40000 shows that the limit
        // was raised. The text goes in through insert(), which obeys the limit; with the "1" typed
        // first the size is 40001.
        const QString longText(40000, QChar('9'));
        TypeInto(entry("Text2"), "1");
        entry("Text2")->insert(longText);
        QCOMPARE(entry("Text2")->text().size(), longText.size() + 1);
    }

    void calculateShowsTheResults_data() {
        QTest::addColumn<const CircuitModel*>("model");
        QTest::addColumn<QString>("results");
        for (const Edition edition : kEditions) {
            // The row keeps only the model's address, so ModelOf must return a reference to an
            // object that is still there when the row runs.
            QTest::addRow("edition %d", EditionNumber(edition))
                << &ModelOf(edition) << InitialResults(edition);
        }
    }
    void calculateShowsTheResults() {
        QFETCH(const CircuitModel*, model);
        QFETCH(QString, results);
        // Takes the place of the edition 20 window that init opened.
        open(*model);
        calculate();
        QCOMPARE(QString::fromStdString(text1()->crlfText()), results);
        QVERIFY2(!text1()->toPlainText().contains('\r'), "the widget keeps its own separators");
    }

    void anEditStartsOverAndNoEditRepeatsOnePass() {
        // The spy counts on through the whole test. The first Calculate changes the text six
        // times, the next, with no edit between, once more, and the one after the edit six times
        // again: 6, 7, 13.
        QSignalSpy shown(text1(), &QPlainTextEdit::textChanged);
        calculate();
        QCOMPARE(shown.size(), 6);
        calculate();
        QCOMPARE(shown.size(), 7);  // one pass repeats the last
        // The repeated pass does not raise the count, although it shows its text again.
        QCOMPARE(window_->session().state().PassCount, 6);

        // an edit that restores the former text still starts over
        TypeInto(entry("Text3"), "29");
        TypeInto(entry("Text3"), "28");
        QVERIFY(!window_->session().state().IsInitialized);
        calculate();
        QCOMPARE(shown.size(), 13);
        QCOMPARE(QString::fromStdString(text1()->crlfText()), kEdition20Results);
    }

    void anEditReadsTheNewEntries() {
        calculate();
        TypeInto(entry("Text2"), "1000");
        calculate();
        QCOMPARE(window_->session().state().SiteInputs[0], 1000.0);
        // The results box holds results only. The entries are put before them in the report, not
        // here.
        QVERIFY(text1()->toPlainText().startsWith("R3 = "));
    }

    // The session's own tests hold what an edit and a Calculate do; these rows hold that every
    // entry is wired to it: its edit makes the design stale, and its text reaches its own field.
    void eachEntryReachesItsOwnField_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("field");  // index into the fields below
        QTest::newRow("Text2, the elevation") << "Text2"
                                              << "1000" << 0;
        QTest::newRow("Text3, LoBaro") << "Text3"
                                       << "27" << 1;
        QTest::newRow("Text4, HiBaro") << "Text4"
                                       << "32" << 2;
        QTest::newRow("Text5, LoVolt") << "Text5"
                                       << "1.5" << 3;
        QTest::newRow("Text6, HiVolt") << "Text6"
                                       << "8" << 4;
    }
    void eachEntryReachesItsOwnField() {
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(int, field);
        calculate();
        // The fetched column is also called `entry` and hides the member function, hence this->.
        TypeInto(this->entry(qPrintable(entry)), typed);
        QVERIFY(!window_->session().state().IsInitialized);
        calculate();
        const DesignState& s = window_->session().state();
        // In the order of kEntryFields, since the loop below uses one index for both.
        const double fields[] = {s.SiteInputs[0], s.SiteInputs[1], s.SiteInputs[2], s.LoVolts,
                                 s.HiVolts};
        const EntryTexts initial = InitialEntryTexts();
        for (int i = 0; i < 5; ++i) {
            // All five fields are checked, so an entry wired to the wrong place shows twice: with
            // "27" in Text3, index 1 must be 27 and index 2 still 31. kEntryFields[i].text is a
            // pointer to a member, applied here to the initial entries.
            const QString expected =
                i == field ? typed : QString::fromStdString(initial.*kEntryFields[i].text);
            QCOMPARE(fields[i], expected.toDouble());
        }
    }

    // A user whose locale writes a decimal comma types the entries with a point all the same,
    // and sees the same results.
    void calculatesUnderACommaDecimalLocale() {
        const testing::CommaDecimalLocale comma;
        // If the system lacks the locale the test fails and says which; under a locale with a
        // decimal point it would pass without testing anything.
        QVERIFY2(comma.Missing().empty(), comma.Missing().c_str());
        // The casts give both list items one type. The loop could not deduce a type from pointers
        // to two different classes.
        for (const CircuitModel* model : {static_cast<const CircuitModel*>(&kEdition20),
                                          static_cast<const CircuitModel*>(&kEdition30)}) {
            open(*model);
            // Made anew for each model and before the click, since a modal box would hold
            // calculate() until it is closed.
            MessageBoxCloser closer;
            calculate();
            QCOMPARE(closer.texts(), QStringList());
            QCOMPARE(QString::fromStdString(text1()->crlfText()), InitialResults(model->edition()));
        }
    }

    void helpReplacesResultsAndCalculateReplacesHelp() {
        calculate();
        MenuItem(*window_, "mnuHelp")->trigger();
        // Written out here rather than taken from the constant the window shows, so that a
        // change to the text shows; the two blanks after "allows" are the text's own.
        const std::string paragraphs[] = {
            "Generate_Report puts 'Output.txt' in the same folder (or desktop) that Velmarq20 "
            "resides.",
            "Report_Header allows  you to put a header on the report.",
            "R4 + R9 + R8 = 10K.",
            "Theoretical calculation is a little off, R3 and R4 values reported are adjusted "
            "slightly to fit experimental evidence.",
        };
        QCOMPARE(text1()->crlfText(), paragraphs[0] + "\r\n\r\n" + paragraphs[1] + "\r\n\r\n" +
                                          paragraphs[2] + "\r\n\r\n" + paragraphs[3]);
        QCOMPARE(text1()->document()->blockCount(), 7);  // four paragraphs, three empty lines
        // No entry was edited, so this Calculate makes a single pass, and that one pass has to
        // replace the whole help text.
        calculate();
        QCOMPARE(QString::fromStdString(text1()->crlfText()), kEdition20Results);
    }

    void helpIsTheSameInEdition30() {
        open(kEdition30);
        MenuItem(*window_, "mnuHelp")->trigger();
        QVERIFY(QString::fromStdString(text1()->crlfText()).contains("that Velmarq20 resides."));
    }

    void reportAfterOneCalculate() {
        calculate();
        generateReport();
        const QByteArray bytes = ReadFile("Output.txt");
        QCOMPARE(bytes.size(), 326);
        // Five breaks after the entries, one for the empty line, nine inside the results and one
        // at the end.
        QCOMPARE(bytes.count("\r\n"), 16);
        QVERIFY(bytes.startsWith("Elev = 0\r\nLoBaro = 28\r\n"));
        QVERIFY(bytes.endsWith(kEdition20Results.toLatin1() + "\r\n"));
    }

    void reportBeforeAnyCalculate() {
        generateReport();
        const QByteArray bytes = ReadFile("Output.txt");
        QCOMPARE(bytes.size(), 72);
        QVERIFY(bytes.endsWith("HiVolts = 8.25\r\n\r\n\r\n"));
    }

    void reportCopiesWhatTheResultsBoxHolds() {
        MenuItem(*window_, "mnuHelp")->trigger();
        generateReport();
        // The report takes the text from the box, not from the session, so help shown there is
        // reported like results. The length is passed along because the constant is not taken to
        // end in a NUL.
        QVERIFY(ReadFile("Output.txt")
                    .endsWith(QByteArray(kHelpText.data(), kHelpText.size()) + "\r\n"));

        // typed text changes no calculation, only what the next report copies
        TypeInto(text1(), "note");
        QTest::keyClick(text1(), Qt::Key_Return);
        QTest::keyClicks(text1(), "two");
        QVERIFY(!window_->session().state().IsInitialized);
        generateReport();
        QVERIFY(ReadFile("Output.txt").endsWith("\r\n\r\nnote\r\ntwo\r\n"));
    }

    // No Calculate is involved, so an entry that is not a number does not hinder the report. The
    // line break before each name makes sure that it begins a line.
    void reportWritesEntriesAsTyped() {
        TypeInto(entry("Text3"), "2x8");
        TypeInto(entry("Text6"), "");
        generateReport();
        const QByteArray bytes = ReadFile("Output.txt");
        QVERIFY(bytes.contains("\r\nLoBaro = 2x8\r\n"));
        QVERIFY(bytes.contains("\r\nHiVolts = \r\n"));
    }

    void aShorterReportReplacesTheLongerOne() {
        calculate();
        generateReport();
        // With the results box emptied by hand, the report has the same 72 bytes as before any
        // Calculate.
        TypeInto(text1(), "");
        generateReport();
        QCOMPARE(ReadFile("Output.txt").size(), 72);
    }

    void reportHeaderFromTheDialog_data() {
        // An empty last item stands for a final Enter, so {"Site A", ""} types "Site A" and a line
        // break. The list {""} clears the box, while an empty list with editBox false leaves the
        // dialog's own text alone.
        QTest::addColumn<QStringList>("typed");  // lines typed, Enter between them
        QTest::addColumn<bool>("editBox");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("Done without editing")
            << QStringList() << false << QByteArray("Header TextElev = 0\r\n");
        QTest::newRow("ending in Enter")
            << QStringList{"Site A", ""} << true << QByteArray("Site A\r\nElev = 0\r\n");
        QTest::newRow("several lines") << QStringList{"Site A", "Board 7"} << true
                                       << QByteArray("Site A\r\nBoard 7Elev = 0\r\n");
        QTest::newRow("empty Done") << QStringList{""} << true << QByteArray("Elev = 0\r\n");
        // The expected bytes are split before "Elev" because "E" is a hex digit and would be taken
        // into the escape "\xb0".
        QTest::newRow("Windows-1252 character")
            << QStringList{QString::fromUtf8("Caf\u00e9 \u00b0")} << true
            << QByteArray(
                   "Caf\xe9 \xb0"
                   "Elev = 0");
        QTest::newRow("character outside the code page")
            << QStringList{QString::fromUtf8("\u65e5")} << true << QByteArray("?Elev = 0");
    }
    void reportHeaderFromTheDialog() {
        QFETCH(QStringList, typed);
        QFETCH(bool, editBox);
        QFETCH(QByteArray, start);
        // Something for Done to replace: if the dialog did not pass on its text, the old header
        // could still reach the report.
        header_ = "stale header";
        MenuItem(*window_, "rpthdr")->trigger();
        // trigger() returns with the dialog still open, so the test can fill it in and press Done
        // afterwards.
        Form2* dialog = testing::OpenForm2();
        QVERIFY(dialog);
        auto* box = Child<CrLfTextBox>(*dialog, "Text1");
        if (editBox) {
            // The first line replaces what the box held. value(0) gives an empty string for an
            // empty list, where typed[0] would be out of range.
            TypeInto(box, typed.value(0));
            for (qsizetype i = 1; i < typed.size(); ++i) {
                QTest::keyClick(box, Qt::Key_Return);
                QTest::keyClicks(box, typed[i]);
            }
        }
        // Command1 of the dialog, not the button of the same name in the main window.
        QTest::mouseClick(Child<QPushButton>(*dialog, "Command1"), Qt::LeftButton);
        generateReport();
        const QByteArray bytes = ReadFile("Output.txt");
        QVERIFY2(bytes.startsWith(start), bytes.left(40).constData());
    }

    void aBadEntryIsReportedAndTheWindowGoesOn() {
        calculate();
        const std::string results = text1()->crlfText();
        header_ = "kept";
        TypeInto(entry("Text3"), "2x8");
        MessageBoxCloser closer;
        calculate();
        // The whole box: what happened, and what to do.
        QCOMPARE(closer.texts(),
                 QStringList{"Conversion failure: LoBaro \"2x8\" is not a number.\nThe entries "
                             "and the report header are kept. Correct the entry and press "
                             "Calculate again."});
        QVERIFY(window_->isVisible());
        QCOMPARE(entry("Text3")->text(), QString("2x8"));
        QCOMPARE(text1()->crlfText(), results);  // the last completed display step stays
        QCOMPARE(header_, std::string("kept"));
        // The edit made the design stale, and the failed Calculate must leave it so; otherwise the
        // next one would make a single pass on a design that was never finished.
        QVERIFY(!window_->session().state().IsInitialized);

        TypeInto(entry("Text3"), "28");
        calculate();
        QCOMPARE(QString::fromStdString(text1()->crlfText()), kEdition20Results);
    }

    // -1e70 fits a double, so it is read and fails only in the calculation, at PressureRatio.
    // 1e400 is beyond the largest double, about 1.8e308, and is already refused as the entry
    // Elevation. In the row for equal outputs, LoVolt is set to the 8.25 that HiVolt holds from
    // the start.
    void anArithmeticFaultNamesItsQuantity_data() {
        QTest::addColumn<QString>("elevation");
        QTest::addColumn<QString>("loVolt");
        QTest::addColumn<QString>("expected");
        QTest::newRow("logarithm") << "145492"
                                   << "1.25"
                                   << "PressureRatio";
        QTest::newRow("overflow") << "-1e70"
                                  << "1.25"
                                  << "PressureRatio";
        QTest::newRow("equal outputs") << "0"
                                       << "8.25"
                                       << "V3";
        QTest::newRow("huge entry") << "1e400"
                                    << "1.25"
                                    << "Elevation";
    }
    void anArithmeticFaultNamesItsQuantity() {
        QFETCH(QString, elevation);
        QFETCH(QString, loVolt);
        QFETCH(QString, expected);
        TypeInto(entry("Text2"), elevation);
        TypeInto(entry("Text5"), loVolt);
        MessageBoxCloser closer;
        calculate();
        // Comes before texts()[0] is read: QCOMPARE returns when it fails, so an empty list is not
        // indexed.
        QCOMPARE(closer.texts().size(), 1);
        QVERIFY2(closer.texts()[0].contains(expected), qPrintable(closer.texts()[0]));
        QVERIFY(!window_->session().state().IsInitialized);
    }

    void aFolderNamedOutputTxtIsReported() {
        QVERIFY(QDir().mkdir("Output.txt"));
        MessageBoxCloser closer;
        generateReport();
        QCOMPARE(closer.texts().size(), 1);
        QVERIFY(closer.texts()[0].contains("\"Output.txt\""));
        QVERIFY(closer.texts()[0].contains(QDir::currentPath()));
        // The folder must be the only entry: it was not replaced, and no temporary file was left
        // beside it.
        QCOMPARE(QDir().entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"Output.txt"});
        QVERIFY(window_->isVisible());
    }

    void aFailingWriteKeepsTheOldReport() {
        calculate();
        generateReport();
        const QByteArray previous = ReadFile("Output.txt");
        // Puts another text in the box, so a new report would differ from the old one and the
        // comparison below means something.
        MenuItem(*window_, "mnuHelp")->trigger();

        MessageBoxCloser closer;
        {
            const testing::FileSizeLimit sixteenBytes(16);  // the report's write fails half way
            generateReport();
        }

        QCOMPARE(closer.texts().size(), 1);
        QVERIFY(closer.texts()[0].contains("Output.txt"));
        QCOMPARE(ReadFile("Output.txt"), previous);
        QCOMPARE(QDir().entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"Output.txt"});
    }

    // A report with two names is written in place. On a full disk that reserves room first it
    // is refused whole; on one that cannot (ext2: fallocate fails with EOPNOTSUPP), it runs out
    // of room half way, and the window must not say that the old report is unchanged. Last of
    // the tests: the refused fallocate stays with this process.
    void aTornReportIsNotCalledUnchanged() {
        if (::geteuid() != 0) QSKIP("mounting a small disk needs root");
        QVERIFY(QDir().mkdir("disk"));
        // Made absolute now, because the unmounting happens after the current folder has changed.
        const QByteArray disk = QDir("disk").absolutePath().toLocal8Bit();
        if (::mount("tmpfs", disk.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("mounting is not permitted here");
        // Out of the disk and unmounted however the test ends.
        struct Unmount {
            // Taken before the test enters the disk. The destructor goes back there first and then
            // unmounts. QVERIFY and QCOMPARE leave by a return, so this also runs when one of them
            // fails.
            QString working = QDir::currentPath();
            QByteArray disk;
            ~Unmount() {
                QDir::setCurrent(working);
                ::umount2(disk.constData(), MNT_DETACH);
            }
        } const unmount{QDir::currentPath(), disk};
        QDir::setCurrent("disk");
        // 20000 bytes take five blocks of 4096, which the old report keeps when the disk is full.
        const QByteArray old(20000, 'o');
        {
            QFile file("Output.txt");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        // The second name is what makes the writer write in place: putting a new file under
        // Output.txt would leave copy.txt with the old text.
        QCOMPARE(::link("Output.txt", "copy.txt"), 0);
        {
            QFile filler("filler");  // the rest of the disk
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            // flush() belongs to the condition because QFile buffers: write() can accept a block
            // that the disk then has no room for.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }
        // The new report needs eight blocks where the old one has five, so writing in place can
        // begin but not finish.
        text1()->setCrlfText(std::string(30000, 'n'));  // more than the old report's blocks

        MessageBoxCloser closer;
        generateReport();
        // Stands between the two reports because they need different answers: the first must still
        // be able to reserve its room and be refused, the second must start writing without.
        QVERIFY(testing::RefuseFallocate());
        generateReport();

        // The reason in the system's own words, whatever language it speaks.
        const QString noSpace =
            ": " + QString::fromStdString(std::generic_category().message(ENOSPC)) + ".\n";
        QCOMPARE(closer.texts().size(), 2);
        QVERIFY2(closer.texts()[0].endsWith(noSpace +
                                            "The previous report, if there was one, is unchanged."),
                 qPrintable(closer.texts()[0]));
        QVERIFY2(
            closer.texts()[1].endsWith(noSpace + QString::fromStdString(TornFileNotice("report"))),
            qPrintable(closer.texts()[1]));
        const QByteArray torn = ReadFile("Output.txt");
        QVERIFY(torn != old);
        QVERIFY(torn.startsWith("Elev = 0\r\nLoBaro = "));  // the new report's first lines
        // Both names still lead to one file, so the damage shows under each. Different contents
        // would mean that the writer had replaced the file.
        QCOMPARE(ReadFile("copy.txt"), torn);
    }
};

}  // namespace velmarq

// Builds the QApplication that widgets need and runs the slots above. The include after it brings
// in the meta-object code, since a class with Q_OBJECT defined in a .cpp file has no header for
// moc to work from.
QTEST_MAIN(velmarq::Form1Test)
#include "form1_test.moc"

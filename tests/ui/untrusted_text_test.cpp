// Text from outside through the real main window, on the offscreen platform: hostile entries
// and folder names are shown as typed, as plain text, at once, and the window goes on.
#include <sys/stat.h>

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <cerrno>
#include <memory>
#include <system_error>

#include "core/edition20/edition20_model.h"
#include "tests/ui/window_test_support.h"
#include "ui/velmarq_app.h"

namespace velmarq {

using testing::Child;
using testing::MenuItem;
using testing::ReadFile;
using testing::TypeInto;

namespace {

// Drives a real Form1 through simulated keys, pastes, clicks and menu triggers, then checks what
// the entries, message boxes and report file hold. A click or trigger that ends in a message does
// not return until the box is closed, so a watcher has to be running beforehand; its timer fires
// inside the box's own event loop, records what the box shows and closes it. The tests read those
// records after the action returns. Window and working folder are built anew before a test or data
// row and torn down after it, so rows do not affect one another.
const Edition20Model kEdition20;

// What a message box showed, read before it is closed.
struct ShownBox {
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;
    QList<Qt::TextFormat> labelFormats;  // every label in the box, the informative one included
    QString informativeText;
    // Milliseconds since the watcher was built, not since the click; -1 means never set.
    qint64 appearedAfterMs = -1;
};

// Closes each message box as soon as it opens and keeps what it showed.
class BoxWatcher {
  public:
    BoxWatcher() {
        clock_.start();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // With no modal widget open the cast gives null and the tick does nothing, so the
            // timer can run for the watcher's whole life.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            ShownBox shown{
                box->text(), box->textFormat(), {}, box->informativeText(), clock_.elapsed()};
            // The search is recursive, so labels nested deeper in the box count too.
            for (QLabel* label : box->findChildren<QLabel*>())
                shown.labelFormats << label->textFormat();
            // Stored before done(), because closing ends the box's event loop and hands control
            // back to the test, which then reads boxes_.
            boxes_ << shown;
            box->done(QMessageBox::Ok);
        });
        timer_.start();
    }
    const QList<ShownBox>& boxes() const { return boxes_; }

  private:
    QElapsedTimer clock_;
    QTimer timer_;
    QList<ShownBox> boxes_;
};

}  // namespace

class UntrustedTextTest : public QObject {
    Q_OBJECT

  private:
    std::string header_;
    std::unique_ptr<Form1> window_;
    std::unique_ptr<testing::TemporaryWorkingFolder> folder_;

    QLineEdit* entry(const char* name) const { return Child<QLineEdit>(*window_, name); }
    void calculate() const {
        QTest::mouseClick(Child<QPushButton>(*window_, "Command1"), Qt::LeftButton);
    }
    // Pastes `text` in place of an entry's text, as Ctrl+V does.
    static void PasteInto(QLineEdit* box, const QString& text) {
        // Focus and select-all come first so that the paste replaces the old text instead of
        // joining it. Unlike TypeInto, the whole text arrives in one step, line breaks included.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
    // A failed check returns from this helper alone; the calling test is marked failed but runs
    // on. The empty-list check matters because the loop would pass with no labels at all.
    void verifyPlainText(const ShownBox& box) {
        QCOMPARE(box.textFormat, Qt::PlainText);
        QVERIFY(!box.labelFormats.isEmpty());
        for (Qt::TextFormat format : box.labelFormats) QCOMPARE(format, Qt::PlainText);
    }

  private slots:
    void initTestCase() { SetUpApplication(kEdition20); }

    void init() {
        header_.clear();
        folder_ = std::make_unique<testing::TemporaryWorkingFolder>();
        window_ = std::make_unique<Form1>(kEdition20, header_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup() {
        // The window goes first, while its working folder is still the current one and still on
        // disk.
        window_.reset();
        folder_.reset();
    }

    // Each row is pasted into LoBaro; Calculate then reports it.
    void hostileEntryIsShownLiterallyAtOnce_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("entryHolds");  // after the paste
        QTest::addColumn<QString>("quoted");      // as the message quotes it

        // 15 characters 3000 times plus "x" make 45001. The message keeps the first 32 and last 32
        // with an ellipsis between, which is why the expected text breaks off at "<t" and resumes
        // at ">".
        const QString tables = QString("<table><tr><td>").repeated(3000) + "x";
        QTest::newRow("nested table markup froze and then crashed the layout")
            << tables << tables
            << QString("<table><tr><td><table><tr><td><t") + QString::fromUtf8("\u2026") +
                   "><table><tr><td><table><tr><td>x";
        QTest::newRow("bold markup was drawn bold") << "<b>x</b>"
                                                    << "<b>x</b>"
                                                    << "<b>x</b>";
        QTest::newRow("an image of /dev/zero ate all memory") << "<img src=\"/dev/zero\">"
                                                              << "<img src=\"/dev/zero\">"
                                                              << "<img src=\"/dev/zero\">";
        // Must be the same path the test body builds, since the pipe is created there. Opening a
        // pipe for reading blocks until a writer appears, so loading it as an image would never
        // return.
        const QString pipe = QDir::temp().filePath("velmarq-untrusted-pipe");
        QTest::newRow("a named pipe as image hung the program") << "<img src=\"" + pipe + "\">x"
                                                                << "<img src=\"" + pipe + "\">x"
                                                                << "<img src=\"" + pipe + "\">x";
        // The length 11 is given because the conversion would otherwise stop at the NUL. The entry
        // drops the NUL and keeps the rest.
        QTest::newRow("a NUL cut the message short")
            << QString::fromUtf8("2\0x<b>y</b>", 11) << "2x<b>y</b>"
            << "2x<b>y</b>";
        // The entry keeps the character itself, while the message spells it out as a backslash,
        // "u202E" and then the "8x" that follows.
        QTest::newRow("a right-to-left override reversed the rest")
            << QString::fromUtf8("2\u202E8x") << QString::fromUtf8("2\u202E8x") << "2\\u202E8x";
        QTest::newRow("a zero-width space hid in the number")
            << QString::fromUtf8("2\u200B8") << QString::fromUtf8("2\u200B8") << "2\\u200B8";
        // The same shortening as for the tables: 32 nines, the ellipsis and 32 x's, 65 characters
        // in place of 100,000.
        QTest::newRow("100,000 characters made the message unreadable")
            << QString(50000, '9') + QString(50000, 'x')
            << QString(50000, '9') + QString(50000, 'x')
            << QString(32, '9') + QString::fromUtf8("\u2026") + QString(32, 'x');
        QTest::newRow("a pasted line feed became a second line") << "28\nHiBaro = 99"
                                                                 << "28 HiBaro = 99"
                                                                 << "28 HiBaro = 99";
    }
    void hostileEntryIsShownLiterallyAtOnce() {
        QFETCH(QString, pasted);
        QFETCH(QString, entryHolds);
        QFETCH(QString, quoted);
        const QString pipe = QDir::temp().filePath("velmarq-untrusted-pipe");
        ::unlink(qPrintable(pipe));
        // mkfifo fails if the name exists, so a pipe left by a run that stopped early is unlinked
        // first.
        QCOMPARE(::mkfifo(qPrintable(pipe), 0600), 0);

        PasteInto(entry("Text3"), pasted);
        QCOMPARE(entry("Text3")->text(), entryHolds);

        // Has to be built before calculate(), which would otherwise wait on the open box for good.
        BoxWatcher watcher;
        QElapsedTimer clock;
        clock.start();
        calculate();
        QVERIFY2(clock.elapsed() < 3000, "the message took too long");
        ::unlink(qPrintable(pipe));

        // Exactly one: a second box for the same mistake fails here too.
        QCOMPARE(watcher.boxes().size(), 1);
        const ShownBox& box = watcher.boxes()[0];
        QVERIFY(box.appearedAfterMs < 3000);
        verifyPlainText(box);
        QCOMPARE(box.text, "Conversion failure: LoBaro \"" + quoted + "\" is not a number.");

        // the window goes on
        QVERIFY(window_->isVisible());
        // The watcher still lives, so an unexpected box now would be closed and the result check
        // below would fail instead of hanging.
        TypeInto(entry("Text3"), "28");
        calculate();
        QVERIFY(Child<CrLfTextBox>(*window_, "Text1")->toPlainText().startsWith("R3 = 3420."));
    }

    void typedControlCharactersStayOut() {
        TypeInto(entry("Text2"), "1");
        QKeyEvent bell(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(7)));
        QApplication::sendEvent(entry("Text2"), &bell);
        // Goes in at the cursor, after the "1". CR LF becomes one space, the tab vanishes and
        // U+2029 becomes one space, giving "12 34 5"; the bell sent above left nothing.
        entry("Text2")->insert(QString::fromUtf8("2\r\n3\t4\u20295"));  // as a drop inserts
        QCOMPARE(entry("Text2")->text(), QString("12 34 5"));
    }

    void aPastedLineBreakNeverReachesTheReport() {
        PasteInto(entry("Text4"), "31\r\nHiBaro = 99");
        MenuItem(*window_, "prtrpt")->trigger();
        const QByteArray bytes = ReadFile("Output.txt");
        // The pasted CR LF is a single space here, and the next report line follows directly.
        QVERIFY2(bytes.contains("\r\nHiBaro = 31 HiBaro = 99\r\nLoVolts = "), bytes.constData());
        // A CR LF pair adds one to both counts, so a lone line feed, or a lone carriage return
        // below, would make them differ.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    }

    // The folder's name reaches the report-failure message: markup and controls in it are
    // shown, not obeyed.
    void aHostileFolderNameIsShownLiterally() {
        // Holds no slash, which would split it into two folders, so the bold tag is left unclosed.
        const QString name = QString::fromUtf8("<b>bold\u202E<img src=\"x.png\">");
        QVERIFY(QDir().mkdir(name));
        QVERIFY(QDir::setCurrent(name));
        // A folder in the report's place makes opening it for writing fail with EISDIR, whatever
        // the user's rights.
        QVERIFY(QDir().mkdir("Output.txt"));  // a report that cannot be written here
        BoxWatcher watcher;
        MenuItem(*window_, "prtrpt")->trigger();
        QCOMPARE(watcher.boxes().size(), 1);
        const ShownBox& box = watcher.boxes()[0];
        verifyPlainText(box);
        // The leading slash shows that the name is quoted as the last part of a path. The reason
        // is taken from the system's own wording for EISDIR, so the test does not depend on one
        // platform's text.
        QVERIFY2(box.text.contains("/<b>bold\\u202E<img src=\"x.png\">: " +
                                   QString::fromStdString(std::generic_category().message(EISDIR)) +
                                   "."),
                 qPrintable(box.text));
        QVERIFY(!box.text.contains(QChar(0x202E)));
        QCOMPARE(box.informativeText,
                 QString("The previous report, if there was one, is unchanged."));
        QVERIFY(window_->isVisible());
    }
};

}  // namespace velmarq

// Supplies main() and creates the QApplication before the test object. The .moc include is needed
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(velmarq::UntrustedTextTest)
#include "untrusted_text_test.moc"

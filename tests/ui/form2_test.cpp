// The report header dialog: its states, and how it outlives the main window.
#include <QSignalSpy>

#include "core/edition20/edition20_model.h"
#include "tests/common/initial_results.h"
#include "tests/ui/window_test_support.h"
#include "ui/velmarq_app.h"

namespace velmarq {

using testing::Child;
using testing::MenuItem;
using testing::OpenForm2;
using testing::TypeInto;

namespace {
const Edition20Model kEdition20;

// A closed dialog is destroyed through a deferred delete, which normally waits for the event loop.
// The tests call this to have it happen at once; the null receiver means all objects.
void ProcessDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

class Form2Test : public QObject {
    Q_OBJECT

  private:
    std::string header_;
    // A plain pointer because the last test deletes the window in the middle and sets this to
    // null, which makes the delete in cleanup() harmless.
    Form1* window_ = nullptr;

    // Goes through the menu command as a user would. If a dialog is already open, the same one
    // comes back.
    Form2* openDialog() {
        MenuItem(*window_, "rpthdr")->trigger();
        return OpenForm2();
    }
    static CrLfTextBox* box(Form2* dialog) { return Child<CrLfTextBox>(*dialog, "Text1"); }
    static void done(Form2* dialog) {
        QTest::mouseClick(Child<QPushButton>(*dialog, "Command1"), Qt::LeftButton);
    }

  private slots:
    void initTestCase() { SetUpApplication(kEdition20); }

    void init() {
        header_.clear();
        window_ = new Form1(kEdition20, header_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    // The dialog is no child of the window and has to be deleted separately. The deferred deletes
    // run last, so that a dialog closed by one test is not found by the next.
    void cleanup() {
        delete window_;
        if (Form2* dialog = OpenForm2()) delete dialog;
        ProcessDeferredDeletes();
    }

    void opensAsItsOwnTopLevelWindow() {
        Form2* dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isWindow());
        // Having no parent is what lets the dialog live on when the main window is deleted.
        QCOMPARE(dialog->parentWidget(), nullptr);
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QString("Report Header"));
        QCOMPARE(dialog->size(), QSize(312, 213));
        QCOMPARE(box(dialog)->geometry(), QRect(24, 24, 265, 129));
        QCOMPARE(Child<QPushButton>(*dialog, "Command1")->geometry(), QRect(104, 184, 97, 25));
        QCOMPARE(Child<QPushButton>(*dialog, "Command1")->text(), QString("Done"));
        QCOMPARE(box(dialog)->crlfText(), std::string("Header Text"));
        QCOMPARE(dialog->focusWidget(), box(dialog));
    }

    void theMainWindowStaysUsableWhileItIsOpen() {
        openDialog();
        QTest::mouseClick(Child<QPushButton>(*window_, "Command1"), Qt::LeftButton);
        QCOMPARE(Child<CrLfTextBox>(*window_, "Text1")->crlfText(),
                 std::string(testing::kEdition20InitialResults));
    }

    void asecondReportHeaderChangesNothing() {
        Form2* dialog = openDialog();
        TypeInto(box(dialog), "half typed");
        Form2* again = openDialog();
        QCOMPARE(again, dialog);
        QCOMPARE(box(dialog)->crlfText(), std::string("half typed"));
        int open = 0;
        // The dialog has no parent, so a second one would appear among the top-level widgets even
        // if OpenForm2() returned the first.
        for (QWidget* widget : QApplication::topLevelWidgets())
            open += qobject_cast<Form2*>(widget) ? 1 : 0;
        QCOMPARE(open, 1);
    }

    void doneStoresTheWholeTextAndCloses() {
        // QPointer turns null when the dialog is destroyed, so it can be asked afterwards; a plain
        // pointer would dangle.
        QPointer<Form2> dialog = openDialog();
        TypeInto(box(dialog), "  Site A ");
        QTest::keyClick(box(dialog), Qt::Key_Return);
        done(dialog);
        // The spaces at both ends and the final line break are kept, since nothing is trimmed.
        QCOMPARE(header_, std::string("  Site A \r\n"));
        ProcessDeferredDeletes();
        QVERIFY2(dialog.isNull(), "closing destroys it");
    }

    void theCloseButtonStoresNothing() {
        header_ = "previous";
        QPointer<Form2> dialog = openDialog();
        TypeInto(box(dialog), "discarded");
        dialog->close();
        QCOMPARE(header_, std::string("previous"));
        ProcessDeferredDeletes();
        QVERIFY(dialog.isNull());
    }

    void escapeDoesNotCloseIt() {
        Form2* dialog = openDialog();
        QTest::keyClick(box(dialog), Qt::Key_Escape);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
    }

    void everyOpeningStartsFromTheDesignText() {
        Form2* first = openDialog();
        TypeInto(box(first), "stored");
        done(first);
        // Lets the closed dialog really go, so that the command has to build a new one. That one
        // starts from "Header Text" and not from the stored header.
        ProcessDeferredDeletes();
        Form2* second = openDialog();
        QVERIFY(second);
        QCOMPARE(box(second)->crlfText(), std::string("Header Text"));
        QCOMPARE(header_, std::string("stored"));
    }

    // Runs the real event loop: the program's end is decided there. Keep this test last.
    void closingTheMainWindowLeavesTheDialogRunning() {
        QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
        bool dialogOutlivedTheWindow = false;
        // Runs only once exec() below has started the event loop.
        QTimer::singleShot(0, [&] {
            QPointer<Form2> dialog = openDialog();
            window_->close();
            delete window_;  // the dialog does not lean on the main window
            window_ = nullptr;
            // The wait gives the program time to end if closing the main window were enough to do
            // that. The dialog is captured by value because the outer function has returned by
            // then; the test's own variables still exist, as exec() is still running.
            QTimer::singleShot(50, [&, dialog] {
                dialogOutlivedTheWindow = dialog && dialog->isVisible() && lastClosed.isEmpty();
                if (!dialog) return;
                TypeInto(box(dialog), "after the window");
                // Done closes the last window, which ends exec() with 0. The header must still
                // arrive in header_ although the main window is gone.
                done(dialog);
            });
        });
        // Exit code 2 makes the comparison with 0 fail if the dialog never closes.
        QTimer::singleShot(10000, [] { QCoreApplication::exit(2); });  // never hang
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(dialogOutlivedTheWindow);
        QCOMPARE(lastClosed.size(), 1);
        QCOMPARE(header_, std::string("after the window"));
    }
};

}  // namespace velmarq

QTEST_MAIN(velmarq::Form2Test)
#include "form2_test.moc"

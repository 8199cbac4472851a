// What a screen reader is told about both windows, read through Qt's accessibility interface,
// which the AT-SPI bridge reads too, on the offscreen platform.
#include <QAccessible>
#include <QLabel>
#include <QMainWindow>
#include <memory>

#include "core/edition.h"
#include "core/edition_models.h"
#include "tests/ui/window_test_support.h"
#include "ui/velmarq_app.h"

namespace velmarq {

using testing::Child;

namespace {

// Ends the run when the object has no interface, so callers use the result unchecked. Qt keeps the
// interface and drops it with the object, so it must not be deleted here or used after its window
// is gone.
QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    if (!accessible) qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return accessible;
}

// How a control is called in a failure message: its object name and class.
QString Describe(const QAccessibleInterface* accessible) {
    // An interface can stand for something that is no QObject, such as an item inside a view, so
    // the null case gets a text of its own.
    const QObject* object = accessible->object();
    return object ? object->objectName() + " (" + object->metaObject()->className() + ")"
                  : QStringLiteral("<no object>");
}

// Filled by reference through the whole recursion, so one object collects the findings of the
// entire tree.
struct Walk {
    QStringList unnamed;  // controls a reader presents, without a name
    QStringList visited;  // object names of every control presented
};

// Walks the tree below `accessible` as a screen reader does, leaving out what is invisible.
void WalkPresented(QAccessibleInterface* accessible, Walk& walk) {
    // Returning here drops the children too, so nothing below a hidden control is asked for a
    // name. The window passed in is judged by the same rule as its children, which is why it has
    // to be shown first.
    if (accessible->state().invisible) return;
    if (accessible->text(QAccessible::Name).isEmpty()) walk.unnamed << Describe(accessible);
    if (accessible->object()) walk.visited << accessible->object()->objectName();
    for (int i = 0; i < accessible->childCount(); ++i) {
        if (QAccessibleInterface* child = accessible->child(i)) WalkPresented(child, walk);
    }
}

// The data rows carry an edition as its plain number; this turns it back into the model a window
// is built from.
const CircuitModel& Model(int edition) { return ModelOf(EditionFromNumber(edition).value()); }

}  // namespace

// Qt Test runs each private slot once per row of the slot with the same name and "_data" at its
// end. Every row opens a window of its own, so no state of one window reaches the next row.
class AccessibilityTest : public QObject {
    Q_OBJECT

    std::string header_;

    // Builds the window, shows it and returns once it is exposed, so that the controls count as
    // visible when the tree is read. Any name but "Form1" opens Form2, which takes no model. The
    // caller's pointer must outlive the interfaces it asks for.
    std::unique_ptr<QWidget> open(const QString& window, int edition) {
        std::unique_ptr<QWidget> shown;
        if (window == "Form1") {
            shown = std::make_unique<Form1>(Model(edition), header_);
        } else {
            shown = std::make_unique<Form2>(header_);
            // With this attribute on, closing the window would delete it and the unique_ptr would
            // then delete it a second time.
            shown->setAttribute(Qt::WA_DeleteOnClose, false);  // the test owns it
        }
        shown->show();
        if (!QTest::qWaitForWindowExposed(shown.get())) qFatal("%s not shown", qPrintable(window));
        return shown;
    }

    // One row per window of each program, since both programs build the same windows.
    static void addWindowRows(const char* what) {
        // The values are streamed in the order window, edition, so a data function must add its
        // columns in that order before it calls this. The text in `what` ends each row's title and
        // tells which fault the row catches.
        for (const Edition edition : kEditions) {
            const int number = EditionNumber(edition);
            for (const char* window : {"Form1", "Form2"}) {
                QTest::addRow("%s of %s, %s", window, ProgramName(edition).c_str(), what)
                    << QString(window) << number;
            }
        }
    }

  private slots:
    // Runs once before all other slots. The application is set up from the first edition's model,
    // while the rows open windows of every edition in kEditions.
    void initTestCase() { SetUpApplication(ModelOf(kEditions[0])); }

    void everyControlHasAName_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("edition");
        addWindowRows("an entry or text box read as empty");
    }
    void everyControlHasAName() {
        QFETCH(QString, window);
        QFETCH(int, edition);
        const std::unique_ptr<QWidget> shown = open(window, edition);
        Walk walk;
        WalkPresented(Accessible(shown.get()), walk);
        // The names are gathered over the whole walk, so one failure lists each unnamed control
        // and not just the first.
        QVERIFY2(walk.unnamed.isEmpty(), qPrintable("without a name: " + walk.unnamed.join(", ")));
        // The walk reached what the window shows, so an empty list means something.
        const QStringList shownControls =
            window == "Form1"
                ? QStringList{"Text1", "Command1", "Text2",  "Text3",  "Text4",  "Text5",
                              "Text6", "Label1",   "Label5", "rpthdr", "prtrpt", "mnuHelp"}
                : QStringList{"Text1", "Command1"};
        // The lists hold object names that must turn up, not the full contents of a window: Label2
        // to Label4, for example, are not asked for.
        for (const QString& name : shownControls) {
            QVERIFY2(walk.visited.contains(name), qPrintable(name + " is not in the tree"));
        }
    }

    void windowIsPresentedAsAWindow_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("edition");
        addWindowRows("a window read as a filler");
    }
    void windowIsPresentedAsAWindow() {
        QFETCH(QString, window);
        QFETCH(int, edition);
        const std::unique_ptr<QWidget> shown = open(window, edition);
        QAccessibleInterface* accessible = Accessible(shown.get());
        QCOMPARE(accessible->role(), QAccessible::Window);
        // A reader announces the window by this name, so it has to be the very title the user
        // sees.
        QCOMPARE(accessible->text(QAccessible::Name), shown->windowTitle());
    }

    void entryIsNamedByItsLabel_data() {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        // The numbers are one apart, Text2 with Label1 up to Text6 with Label5, so an entry paired
        // with the label of the same number would take its neighbour's caption.
        const char* const rows[][3] = {{"Text2", "Label1", "Elevation"},
                                       {"Text3", "Label2", "LoBaro"},
                                       {"Text4", "Label3", "HiBaro"},
                                       {"Text5", "Label4", "LoVolt"},
                                       {"Text6", "Label5", "HiVolt"}};
        for (const Edition edition : kEditions) {
            for (const auto& [entry, label, caption] : rows) {
                QTest::addRow("%s %s by %s, not by a neighbour's label",
                              ProgramName(edition).c_str(), entry, label)
                    << EditionNumber(edition) << entry << label << caption;
            }
        }
    }
    void entryIsNamedByItsLabel() {
        QFETCH(int, edition);
        QFETCH(QString, entry);
        QFETCH(QString, label);
        QFETCH(QString, caption);
        const std::unique_ptr<QWidget> shown = open("Form1", edition);
        auto* labelWidget = Child<QLabel>(*shown, qPrintable(label));
        QAccessibleInterface* entryAccessible =
            Accessible(Child<QWidget>(*shown, qPrintable(entry)));

        // The label's own text is checked first, so a changed caption fails here and is not
        // mistaken for an entry that lost its name.
        QCOMPARE(labelWidget->text(), caption);
        QCOMPARE(entryAccessible->text(QAccessible::Name), caption);
        QVERIFY2(!entryAccessible->text(QAccessible::Description).isEmpty(),
                 "the entry does not say what its short caption stands for");
        // A reader also tells which label belongs to the entry.
        const auto labelledBy = entryAccessible->relations(QAccessible::Label);
        // Exactly one label may claim the entry. QCOMPARE leaves the test on a mismatch, so
        // first() below is never called on an empty list.
        QCOMPARE(labelledBy.size(), 1);
        // Each relation is a pair whose first part is the related interface. Comparing the widget
        // itself catches a different label that happens to carry the same caption.
        QCOMPARE(labelledBy.first().first->object(), labelWidget);
    }

    void textBoxIsNamedAndDescribed_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("edition");
        addWindowRows("its text box without name or description");
    }
    void textBoxIsNamedAndDescribed() {
        QFETCH(QString, window);
        QFETCH(int, edition);
        const std::unique_ptr<QWidget> shown = open(window, edition);
        // Both windows call their text box Text1, so one test body serves both.
        auto* box = Child<CrLfTextBox>(*shown, "Text1");
        QAccessibleInterface* accessible = Accessible(box);
        const QString name = accessible->text(QAccessible::Name);
        QVERIFY(!name.isEmpty());
        QVERIFY(!accessible->text(QAccessible::Description).isEmpty());
        // The name stays when the text changes: it names the box, it is not its content.
        box->setCrlfText("R3 = 1. Ohms");
        QCOMPARE(accessible->text(QAccessible::Name), name);
        // The content belongs in the value, apart from the name. The sample has no line break, so
        // the comparison does not depend on how the box hands back line ends.
        QCOMPARE(accessible->text(QAccessible::Value), QString("R3 = 1. Ohms"));
    }
};

}  // namespace velmarq

// Supplies main, which creates the application object before the test object and runs its slots.
// The moc file is included after it because the Q_OBJECT class is defined in this source and not
// in a header.
QTEST_MAIN(velmarq::AccessibilityTest)
#include "accessibility_test.moc"

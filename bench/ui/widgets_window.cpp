// A second yardstick: the kinds of standard widgets the main window shows (a menu bar, labels,
// line edits, a plain text edit, a button, the small font), with none of the program's logic.
// Beside the empty baseline window it tells what Qt's text widgets cost, and beside the
// programs what the programs add to them.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setPointSizeF(7.5);
    QApplication::setFont(font);

    QMainWindow window;
    window.setWindowTitle("Widgets window");
    auto* client = new QWidget;
    window.setCentralWidget(client);
    window.menuBar()->addAction("Help");
    (new QLabel("Elevation", client))->setGeometry(96, 32, 49, 17);
    (new QLineEdit("0", client))->setGeometry(24, 32, 57, 19);
    (new QPlainTextEdit(client))->setGeometry(176, 16, 185, 209);
    (new QPushButton("Calculate", client))->setGeometry(136, 232, 65, 17);
    window.resize(373, 277);
    window.show();
    return QApplication::exec();
}

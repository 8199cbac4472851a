// The yardstick for start-up and memory: a minimal Qt Widgets program with one empty window of
// the main window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Baseline window");
    window.resize(373, 277);
    window.show();
    return QApplication::exec();
}

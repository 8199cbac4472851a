// Renders the windows of both programs to PNG files, as a user sees them at 96 dpi: the main
// window at start, after Calculate and after Help, the message of a bad entry, and the report
// header dialog.
//   render_windows OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <string>

#include "core/edition_models.h"
#include "ui/main_window.h"
#include "ui/report_header_dialog.h"
#include "ui/velmarq_app.h"

namespace {

void Save(QWidget& window, const QString& file) {
    window.show();
    QApplication::processEvents();
    if (!window.grab().save(file)) std::fprintf(stderr, "could not write %s\n", qPrintable(file));
    std::printf("%s\n", qPrintable(file));
}

void RenderEdition(const velmarq::CircuitModel& model, const QString& folder) {
    const QString edition = QString::number(static_cast<int>(model.edition()));
    std::string header;
    velmarq::Form1 form1(model, header);
    Save(form1, folder + "/velmarq" + edition + "-start.png");
    form1.findChild<QPushButton*>("Command1")->click();
    Save(form1, folder + "/velmarq" + edition + "-calculated.png");
    for (QAction* action : form1.menuBar()->actions()) {
        if (action->objectName() == "mnuHelp") action->trigger();
    }
    Save(form1, folder + "/velmarq" + edition + "-help.png");
    // A fault: the message box is modal, so it is grabbed and closed from a timer.
    form1.findChild<QLineEdit*>("Text3")->setText("2x8");
    QTimer grabber;
    QObject::connect(&grabber, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            Save(*box, folder + "/velmarq" + edition + "-fault.png");
            box->close();
        }
    });
    grabber.start(20);
    form1.findChild<QPushButton*>("Command1")->click();
    grabber.stop();

    velmarq::Form2 form2(header);
    Save(form2, folder + "/velmarq" + edition + "-report-header.png");
    form2.setAttribute(Qt::WA_DeleteOnClose, false);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(folder);
    for (const velmarq::Edition edition : velmarq::kEditions) {
        const velmarq::CircuitModel& model = velmarq::ModelOf(edition);
        velmarq::SetUpApplication(model);
        RenderEdition(model, folder);
    }
    return 0;
}

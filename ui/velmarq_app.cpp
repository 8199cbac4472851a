#include "ui/velmarq_app.h"

#include <QApplication>
#include <QIcon>
#include <string>

#include "ui/accessibility.h"
#include "ui/main_window.h"

namespace velmarq {

void SetUpApplication(const CircuitModel& model) {
    QApplication::setApplicationName(QString::fromStdString(ProgramName(model.edition())));
    QApplication::setApplicationVersion(VELMARQ_VERSION);
    QGuiApplication::setDesktopFileName(QString::fromStdString(DesktopId(model.edition())));

    QIcon icon;
    icon.addFile(":/icons/velmarq-16.png", QSize(16, 16));
    icon.addFile(":/icons/velmarq-32.png", QSize(32, 32));
    QApplication::setWindowIcon(icon);

    QFont font = QApplication::font();
    font.setPointSizeF(kInterfacePointSize);
    QApplication::setFont(font);

    PresentWindowsToScreenReaders();
}

int RunVelmarq(const CircuitModel& model) {
    // Qt reads its own options from the command line; the program has none, so none reach it.
    // The name in argv[0] becomes the instance half of the windows' WM_CLASS on X11 (the class
    // half is the application name): both then match the desktop entry's StartupWMClass, so
    // that a dock groups the windows with their launcher. They outlive `app`, as Qt needs.
    int argc = 1;
    std::string name = ProgramName(model.edition());
    char* argv[] = {name.data(), nullptr};
    QApplication app(argc, argv);
    SetUpApplication(model);

    std::string reportHeader;  // lives for the whole run, past the main window if need be
    Form1 form1(model, reportHeader);
    form1.show();
    return QApplication::exec();
}

}  // namespace velmarq

#include "plot/displayless_gui.h"

namespace velmarq::plot {

namespace {

QtMessageHandler passOn = nullptr;

// Qt complains on stderr when XDG_RUNTIME_DIR is unset (cron, containers, root): a folder the
// offscreen platform never uses. A command-line program's stderr is for what the user must
// know, so that one notice goes while the application starts; everything else passes on.
void DropRuntimeFolderNotice(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: "))) return;
    passOn(type, context, message);
}

}  // namespace

DisplaylessGui::DisplaylessGui() {
    if (QCoreApplication* running = QCoreApplication::instance()) {
        if (!qobject_cast<QGuiApplication*>(running)) {
            problem_ = "the program runs a QCoreApplication, and drawing needs a QGuiApplication";
        }
        return;
    }
    // The -platform option wins over QT_QPA_PLATFORM in the environment.
    passOn = qInstallMessageHandler(DropRuntimeFolderNotice);
    app_ = std::make_unique<QGuiApplication>(argc_, argv_.data());
    qInstallMessageHandler(passOn);
}

}  // namespace velmarq::plot

#include "app/orvanta_app.h"

#include <QApplication>

#include "console/console_context.h"
#include "settings/console_settings.h"
#include "ui/orvanta_dialog.h"
#include "ui/qt_reporter.h"
#include "unitlink/posix_socket_layer.h"

namespace orvanta {

namespace {

Settings LoadUnitSettings(Reporter& reporter) {
    Settings settings;
    LoadConsoleSettings(reporter, settings);
    return settings;
}

}  // namespace

int COrvantaApp::Run(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Multi Tarlo Api"));

    PosixSocketLayer sockets;
    ui::QtReporter reporter;
    ConsoleContext context(sockets, reporter);
    ui::COrvantaDlg mainWindow(
        ui::ConsoleSetup{context, reporter, ui::QtTimers(), LoadUnitSettings});
    mainWindow.exec();
    return 0;
}

}  // namespace orvanta

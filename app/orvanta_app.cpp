#include "app/orvanta_app.h"

#include <QApplication>

#include "console/console_context.h"
#include "ui/orvanta_dialog.h"
#include "ui/qt_reporter.h"
#include "unitlink/posix_socket_layer.h"

namespace orvanta {

namespace {

UnitSettingsTexts LoadUnitSettings(Reporter&) {
    UnitSettingsTexts texts;
    texts.addresses.fill("127.0.0.1");
    texts.names.fill("localhost");
    return texts;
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

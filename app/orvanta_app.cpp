#include "app/orvanta_app.h"

#include <QApplication>
#include <iostream>

#include "console/console_context.h"
#include "ui/orvanta_dialog.h"
#include "ui/qt_reporter.h"
#include "unitlink/posix_socket_layer.h"

namespace orvanta {

int COrvantaApp::Run(int argc, char** argv, const CommandLine& commandLine) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Multi Tarlo Api"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvanta.Orvanta"));

    PosixSocketLayer sockets;
    ui::QtReporter reporter;
    ConsoleContext context(sockets, reporter);
    ui::COrvantaDlg mainWindow(ui::ConsoleSetup{
        context, reporter, ui::QtTimers(),
        [&commandLine](Reporter& out) { return LoadStartSettings(commandLine, out, std::cerr); }});
    mainWindow.exec();
    return 0;
}

}  // namespace orvanta

#include "app/orvanta_app.h"

#include <QApplication>
#include <clocale>
#include <iostream>

#include "app/signal_quit.h"
#include "console/console_context.h"
#include "platform/qt_scheduler.h"
#include "platform/qt_unit_network.h"
#include "ui/orvanta_dialog.h"
#include "ui/qt_reporter.h"

namespace orvanta {

namespace {

constexpr int kSignalExitBase = 128;

}  // namespace

int COrvantaApp::Run(int argc, char** argv, const CommandLine& commandLine) {
    QApplication application(argc, argv);
    // Qt takes the locale from the environment; the console's texts and numbers are read and
    // written the same way whatever it is ("0.50", never "0,50").
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Multi Tarlo Api"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvanta.Orvanta"));

    platform::QtUnitNetwork network;
    platform::QtScheduler scheduler;
    ui::QtReporter reporter;
    ConsoleContext context(network, scheduler, reporter);
    ui::COrvantaDlg mainWindow(ui::ConsoleSetup{
        context, reporter, ui::QtTimers(),
        [&commandLine](Reporter& out) { return LoadStartSettings(commandLine, out, std::cerr); }});
    // A signal stops whatever moves and ends the console with the status a shell expects of
    // a program the signal ended (128 + its number).
    int exitStatus = 0;
    const SignalQuit signalQuit([&](int signalNumber) {
        exitStatus = kSignalExitBase + signalNumber;
        mainWindow.QuitOnSignal(signalNumber);
    });
    mainWindow.exec();
    return exitStatus;
}

}  // namespace orvanta

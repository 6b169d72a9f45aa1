#include "app/orvanta_app.h"

#include <QApplication>

#include "console/console_context.h"
#include "settings/console_settings.h"
#include "ui/orvanta_dialog.h"
#include "ui/qt_reporter.h"
#include "platform/qt_scheduler.h"
#include "platform/qt_unit_network.h"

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

    platform::QtUnitNetwork network;
    platform::QtScheduler scheduler;
    ui::QtReporter reporter;
    ConsoleContext context(network, scheduler, reporter);
    ui::COrvantaDlg mainWindow(
        ui::ConsoleSetup{context, reporter, ui::QtTimers(), LoadUnitSettings});
    mainWindow.exec();
    return 0;
}

}  // namespace orvanta

#include "app/orvanta_app.h"

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/signal_quit.h"
#include "console/console_context.h"
#include "console/daily_log_file.h"
#include "console/take_file.h"
#include "console/take_log.h"
#include "osc/osc_remote.h"
#include "platform/qt_save_file.h"
#include "platform/qt_scheduler.h"
#include "platform/qt_unit_network.h"
#include "remote/console_remote.h"
#include "remote/remote_feeds.h"
#include "remote/remote_settings.h"
#include "ui/machine_state_bar.h"
#include "ui/orvanta_dialog.h"
#include "ui/qt_reporter.h"
#include "ui/remote_motion_switch.h"
#include "ui/window_place.h"

namespace orvanta {

namespace {

constexpr int kSignalExitBase = 128;

// The operator's log and the takes, in files of the day under the user's state directory.
struct DayFiles {
    std::unique_ptr<DailyLogFile> log;
    std::unique_ptr<TakeFile> takes;
};

DayFiles StartDayFiles(ConsoleContext& context) {
    const auto directory = LogFileDirectory(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    if (!directory) {
        context.reporter.showStatus("Log file could not be written: HOME is not set");
        return {};
    }
    return {std::make_unique<DailyLogFile>(context.log, *directory, context.reporter,
                                           context.scheduler),
            std::make_unique<TakeFile>(*directory, context.reporter, context.scheduler)};
}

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
    // The log and takes files start as soon as the settings say whether to keep them.
    DayFiles dayFiles;
    OscSettings oscSettings;
    const ui::WindowPlace windowPlace;
    QtSaveFileCalls files;
    ui::COrvantaDlg mainWindow(ui::ConsoleSetup{context, reporter, ui::QtTimers(),
                                                [&](Reporter& out) {
                                                    LoadedSettings loaded = LoadStartSettings(
                                                        commandLine, out, std::cerr);
                                                    if (loaded.values.logFile) {
                                                        dayFiles = StartDayFiles(context);
                                                    }
                                                    oscSettings = OscSettingsOf(loaded.values);
                                                    return loaded;
                                                },
                                                files, &windowPlace});
    const TakeLog takeLog(context, mainWindow.supervisor(), dayFiles.takes.get());
    // Show control over OSC, when the settings name a port: remote commands take the pages' own
    // operations, and the window shows the operator's "Remote motion" switch.
    ConsoleRemote remoteConsole(context, mainWindow.supervisor(), mainWindow.controlPage(),
                                mainWindow.stepPage().sequencer(), mainWindow.cueShow().player());
    OscRemote osc(oscSettings, remoteConsole, scheduler);
    const RemoteFeeds remoteFeeds(context, mainWindow.supervisor(), osc,
                                  &mainWindow.cueShow().player());
    if (osc.listening()) {
        remoteConsole.setRemoteMotionArmed(oscSettings.motionAtStart);
        mainWindow.machineStateBar().addTrailingWidget(new ui::RemoteMotionSwitch(
            oscSettings.motionAtStart, [&remoteConsole, &osc](bool armed) {
                remoteConsole.setRemoteMotionArmed(armed);
                osc.armingChanged(armed);
            }));
    }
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

// Opens the console's main window, opens all ten units as the operator would (but those the
// settings open at start-up), lets the status poll run a few times and saves a picture of the
// window, of one page, or of the whole screen. Used to show the console working on a machine
// without a display and for the pictures in the README and docs/.

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/qt_save_file.h"
#include "platform/qt_scheduler.h"
#include "platform/qt_unit_network.h"
#include "settings/console_settings.h"
#include "ui/api_tab_ctrl.h"
#include "ui/dialog_controls.h"
#include "ui/orvanta_dialog.h"

namespace {

constexpr int kOpenDelayMs = 200;
constexpr int kLastTab = 4;
constexpr int kPollsBeforeSnapshot = 4;
// Long enough for a shoot to start running and for a unit that stops answering to be lost.
constexpr int kPollsBeforeSnapshotOfStates = 20;
// Long enough for a step run to shoot a few frames and estimate its time left.
constexpr int kPollsBeforeSnapshotOfStepRun = 40;
constexpr int kStepTab = 2;

constexpr const char* kUsage =
    "usage: orvanta-snapshot OUTPUT.png [TAB] [--page | --screen] [--states | --step-run]\n"
    "                        [--settings FILE]\n"
    "  TAB       the page shown: 0 Connection (default), 1 Control, 2 Step, 3 Browse,\n"
    "            4 Log\n"
    "  --settings FILE  read the unit settings from FILE instead of MultiTarloApi.ini\n"
    "  --page    save the page alone instead of the whole window\n"
    "  --screen  save the whole screen with the window on it\n"
    "  --states  first bring units into different states: unit 2 ready to shoot,\n"
    "            unit 3 running, unit 5 disconnected\n"
    "  --step-run  start a continuous step run on the Step page (shown) over every fifth\n"
    "            frame, cameras on units 1 and 2, and show it under way\n";

enum class Picture { Window, Page, Screen };

struct Options {
    QString output;
    int tab = 0;
    Picture picture = Picture::Window;
    bool states = false;
    bool stepRun = false;
    std::string settingsFile = orvanta::kSettingsFileName;
};

std::optional<Options> ParseOptions(const QStringList& arguments) {
    Options options;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        bool isNumber = false;
        const int number = argument.toInt(&isNumber);
        if (argument == QLatin1String("--page")) {
            options.picture = Picture::Page;
        } else if (argument == QLatin1String("--screen")) {
            options.picture = Picture::Screen;
        } else if (argument == QLatin1String("--states")) {
            options.states = true;
        } else if (argument == QLatin1String("--step-run")) {
            options.stepRun = true;
        } else if (argument == QLatin1String("--settings") && index + 1 < arguments.size()) {
            options.settingsFile = QFile::encodeName(arguments[++index]).toStdString();
        } else if (isNumber && !options.output.isEmpty() && number >= 0 && number <= kLastTab) {
            options.tab = number;
        } else if (options.output.isEmpty() && !argument.startsWith(QLatin1Char('-'))) {
            options.output = argument;
        } else {
            return std::nullopt;
        }
    }
    if (options.output.isEmpty() || (options.states && options.stepRun)) {
        return std::nullopt;
    }
    // The run is started from the Step page's own controls.
    if (options.stepRun) {
        options.tab = kStepTab;
    }
    return options;
}

// Once the units have been polled (they refuse runs before): unit 2 goes to the start of its
// move and waits to shoot, unit 3 goes there and shoots, and unit 5 is disconnected, keeping
// its last texts.
void BringUnitsIntoStates(orvanta::ui::COrvantaDlg& window) {
    QTimer::singleShot(2 * orvanta::kStatusPollPeriodMs, &window, [&window] {
        window.controlPage().ForwardRunUnit(1);
        window.controlPage().ForwardRunUnit(2);
    });
    QTimer::singleShot(5 * orvanta::kStatusPollPeriodMs, &window, [&window] {
        window.controlPage().ShootUnit(2);
        window.supervisor().DisconnectUnit(4);
    });
}

// Once the units have been polled, on the Step page's own controls: Upload, then cameras on
// units 1 and 2, every fifth frame, Continuous, and Execute.
void StartStepRun(orvanta::ui::COrvantaDlg& window) {
    using orvanta::ui::FindControl;
    QTimer::singleShot(2 * orvanta::kStatusPollPeriodMs, &window, [&window] {
        FindControl<QPushButton>(window.tabs()->pageWindow(kStepTab), 1112)->click();
    });
    QTimer::singleShot(3 * orvanta::kStatusPollPeriodMs, &window, [&window] {
        const QWidget* page = window.tabs()->pageWindow(kStepTab);
        FindControl<QCheckBox>(page, 1103)->setChecked(true);
        FindControl<QCheckBox>(page, 1104)->setChecked(true);
        FindControl<QLineEdit>(page, 1086)->setText(QStringLiteral("5"));
        FindControl<QCheckBox>(page, 1108)->setChecked(true);
        FindControl<QPushButton>(page, 1110)->click();
    });
}

QPixmap TakePicture(orvanta::ui::COrvantaDlg& window, const Options& options) {
    switch (options.picture) {
        case Picture::Page:
            return window.tabs()->currentWidget()->grab();
        case Picture::Screen:
            return window.screen()->grabWindow(0);
        case Picture::Window:
            break;
    }
    return window.grab();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Multi Tarlo Api"));
    const std::optional<Options> options = ParseOptions(QApplication::arguments());
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    orvanta::platform::QtUnitNetwork network;
    orvanta::platform::QtScheduler scheduler;
    orvanta::ui::QtReporter reporter;
    // Nobody is there to dismiss a box: it goes to standard error instead, and counts as closed.
    reporter.setBoxPresenter(
        [](const orvanta::BoxMessage& message, const std::function<void()>& closed) {
            std::fprintf(stderr, "message box: %s\n", message.text.c_str());
            closed();
        });
    orvanta::ConsoleContext context(network, scheduler, reporter);
    // The units the settings open at start-up are not opened a second time.
    orvanta::PerUnit<bool> opensAtStartUp{};
    orvanta::QtSaveFileCalls files;
    orvanta::ui::COrvantaDlg window(orvanta::ui::ConsoleSetup{
        context, reporter, orvanta::ui::QtTimers(),
        [&](orvanta::Reporter& out) {
            orvanta::LoadedSettings loaded =
                orvanta::LoadConsoleSettingsFrom(out, options->settingsFile);
            for (int unit = 0; unit < orvanta::kUnitCount; ++unit) {
                opensAtStartUp[unit] = orvanta::OpensAtStartUp(loaded.values, unit);
            }
            return loaded;
        },
        files});
    window.show();

    QTimer::singleShot(kOpenDelayMs, &window, [&] {
        for (int unit = 0; unit < orvanta::kUnitCount; ++unit) {
            if (!opensAtStartUp[unit]) {
                window.connectionPage().Open(unit);
            }
        }
        window.tabs()->setCurrentIndex(options->tab);
        if (options->states) {
            BringUnitsIntoStates(window);
        }
        if (options->stepRun) {
            StartStepRun(window);
        }
    });
    const int polls = options->stepRun  ? kPollsBeforeSnapshotOfStepRun
                      : options->states ? kPollsBeforeSnapshotOfStates
                                        : kPollsBeforeSnapshot;
    QTimer::singleShot(kOpenDelayMs + polls * orvanta::kStatusPollPeriodMs, &window, [&] {
        const bool saved = TakePicture(window, *options).save(options->output);
        std::printf("%s %s\n", saved ? "Saved" : "Could not save", qPrintable(options->output));
        application.exit(saved ? 0 : 1);
    });
    return application.exec();
}

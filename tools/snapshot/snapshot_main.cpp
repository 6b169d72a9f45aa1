// Opens the console's main window, opens all ten units as the operator would, lets the status
// poll run a few times and saves a picture of the window. Used to show the console working on
// a machine without a display and for the screenshot in the README.

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "settings/console_settings.h"
#include "ui/api_tab_ctrl.h"
#include "ui/orvanta_dialog.h"
#include "platform/qt_scheduler.h"
#include "platform/qt_unit_network.h"

namespace {

constexpr int kOpenDelayMs = 200;
constexpr int kPollsBeforeSnapshot = 4;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvanta-snapshot OUTPUT.png [TAB]\n");
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Multi Tarlo Api"));
    const QString output = QString::fromLocal8Bit(argv[1]);
    const int tab = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;

    orvanta::platform::QtUnitNetwork network;
    orvanta::platform::QtScheduler scheduler;
    orvanta::ui::QtReporter reporter;
    // Nobody is there to dismiss a box: it goes to standard error instead, and counts as closed.
    reporter.setBoxPresenter([](const orvanta::BoxMessage& message, std::function<void()> closed) {
        std::fprintf(stderr, "message box: %s\n", message.text.c_str());
        closed();
    });
    orvanta::ConsoleContext context(network, scheduler, reporter);
    orvanta::ui::COrvantaDlg window(orvanta::ui::ConsoleSetup{
        context, reporter, orvanta::ui::QtTimers(), [](orvanta::Reporter& out) {
            return orvanta::LoadConsoleSettingsFrom(out);
        }});
    window.show();

    QTimer::singleShot(kOpenDelayMs, &window, [&] {
        for (int unit = 0; unit < orvanta::kUnitCount; ++unit) {
            window.connectionPage().Open(unit);
        }
        window.tabs()->setCurrentIndex(tab);
    });
    QTimer::singleShot(
        kOpenDelayMs + kPollsBeforeSnapshot * orvanta::kStatusPollPeriodMs, &window, [&] {
            const bool saved = window.grab().save(output);
            std::printf("%s %s\n", saved ? "Saved" : "Could not save", qPrintable(output));
            application.exit(saved ? 0 : 1);
        });
    return application.exec();
}

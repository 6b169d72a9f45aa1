// The console as the operator runs it, for orvanta-bench-processes: the real main window with
// its Qt timers, run modally as the application runs it. Once the window has first been painted
// it opens all ten units on the simulator's port, lets one status poll period go by, measures
// its own CPU time over SPAN_MS of polling and closes.
//
// Usage: orvanta-bench-console PORT SPAN_MS

#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "bench/child_report.h"
#include "bench/first_paint_probe.h"
#include "settings/console_settings.h"
#include "ui/orvanta_dialog.h"
#include "unitlink/open_unit.h"
#include "unitlink/posix_socket_layer.h"

namespace {

using namespace orvanta;
using Clock = std::chrono::steady_clock;

std::chrono::nanoseconds ProcessCpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto toDuration = [](const timeval& time) {
        return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
    };
    return toDuration(usage.ru_utime) + toDuration(usage.ru_stime);
}

// The process's CPU time since construction as a share of the wall-clock time since then.
class CpuShareMeter {
public:
    double share() const {
        const auto cpu = ProcessCpuTime() - cpuStart_;
        const auto wall = Clock::now() - wallStart_;
        return std::chrono::duration<double>(cpu) / std::chrono::duration<double>(wall);
    }

private:
    std::chrono::nanoseconds cpuStart_ = ProcessCpuTime();
    Clock::time_point wallStart_ = Clock::now();
};

Settings LoadUnitSettings(Reporter& reporter) {
    Settings settings;
    LoadConsoleSettings(reporter, settings);
    return settings;
}

// As the operator would: each unit's address and port typed in, then its Open button.
bool OpenAllUnits(ui::COrvantaDlg& window, ConsoleContext& context, const std::string& port) {
    ConnectionPage& page = window.connectionPage();
    for (int unit = 0; unit < kUnitCount; ++unit) {
        page.AddressChanged(unit, kLocalAddress);
        page.PortTextChanged(unit, port);
        page.Open(unit);
    }
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (!context.unitTable.isConnected(unit)) {
            std::fprintf(stderr, "orvanta-bench-console: unit %d did not open\n", unit + 1);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvanta-bench-console PORT SPAN_MS\n");
        return 2;
    }
    const std::string port = argv[1];
    const int spanMs = std::atoi(argv[2]);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Multi Tarlo Api"));
    PosixSocketLayer sockets;
    ui::QtReporter reporter;
    // Nobody is there to dismiss a box: it goes to standard error instead.
    reporter.setBoxPresenter(
        [](const QString& text) { std::fprintf(stderr, "message box: %s\n", qPrintable(text)); });
    ConsoleContext context(sockets, reporter);
    ui::COrvantaDlg window(ui::ConsoleSetup{context, reporter, ui::QtTimers(), LoadUnitSettings});

    int result = 0;
    std::optional<CpuShareMeter> meter;
    bench::ReportFirstPaint(window, [&] {
        if (!OpenAllUnits(window, context, port)) {
            result = 1;
            window.reject();
            return;
        }
        QTimer::singleShot(kStatusPollPeriodMs, &window, [&] {
            meter.emplace();
            QTimer::singleShot(spanMs, &window, [&] {
                std::printf("%s %.6f\n", bench::child_report::kCpuShare, meter->share());
                window.accept();
            });
        });
    });
    window.exec();
    return result;
}

// The console as the operator runs it, for orvanta-bench-processes: the real main window with
// its Qt timers on QtNetwork, run modally as the application runs it. Once the window has first
// been painted it opens all ten units on the simulator's port, lets one status poll period go
// by, measures its own CPU time over SPAN_MS of polling and closes.
//
// Usage: orvanta-bench-console PORT SPAN_MS

#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "bench/child_report.h"
#include "bench/console_window.h"
#include "bench/first_paint_probe.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvanta-bench-console PORT SPAN_MS\n");
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const int spanMs = std::atoi(argv[2]);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Multi Tarlo Api"));
    bench::ConsoleWindow console;
    ui::COrvantaDlg& window = console.window();

    int result = 0;
    std::optional<CpuShareMeter> meter;
    bench::ReportFirstPaint(window, [&] {
        if (!console.openInTurn(kUnitCount, port)) {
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

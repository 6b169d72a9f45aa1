// The console as the operator runs it, for orvanta-bench-processes: the real main window with
// its Qt timers on QtNetwork, run modally as the application runs it. Once the window has first
// been painted it opens all ten units on the simulator's port, lets one status poll period go
// by, measures its own CPU time over SPAN_MS of polling and closes. With "pad" a game controller
// is plugged in first (SDL's virtual joystick, in this process), found within the reader's
// search period, and read by the console throughout the span.
//
// Usage: orvanta-bench-console PORT SPAN_MS [pad]

#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "bench/child_report.h"
#include "bench/console_window.h"
#include "bench/first_paint_probe.h"
#include "pad/sdl_pads.h"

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

// A game controller SDL's virtual joystick driver makes; the console's reader finds it.
bool PlugInVirtualPad() {
    SDL_VirtualJoystickDesc description{};
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    description.naxes = SDL_CONTROLLER_AXIS_MAX;
    description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    description.name = "Bench Pad";
    return SDL_JoystickAttachVirtualEx(&description) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "pad") != 0)) {
        std::fprintf(stderr, "usage: orvanta-bench-console PORT SPAN_MS [pad]\n");
        return 2;
    }
    const bool withPad = argc == 4;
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
        // The window started SDL at its first turn of the event loop, long before.
        if (withPad && (window.pads() == nullptr || !PlugInVirtualPad())) {
            std::fprintf(stderr, "orvanta-bench-console: no game controller could be plugged in\n");
            result = 1;
            window.reject();
            return;
        }
        // The reader looks for a controller once a second until it has one.
        const int settleMs = kStatusPollPeriodMs + (withPad ? kPadSearchPeriodMs : 0);
        QTimer::singleShot(settleMs, &window, [&] {
            if (withPad && window.pads()->controllersOpen() == 0) {
                std::fprintf(stderr, "orvanta-bench-console: the game controller was not found\n");
                result = 1;
            }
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

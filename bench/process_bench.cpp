// Figures 5 and 6: the console's idle cost, footprint and start-up, each program in a process
// of its own on Qt's offscreen platform. The console (orvanta-bench-console), the toolkit's
// floor (orvanta-bench-minimal-dialog) and the same floor loading QtNetwork as the console does
// (orvanta-bench-network-dialog) take turns, started by fork/exec from here, every console
// against a fresh tarlo-sim process, so that
// - the peak RSS is the child's own, from wait4();
// - the start-up runs from the fork to the child's first painted window;
// - the idle cost is the CPU time the console measured of itself while polling ten units.
// Each console run is paired with the floor's run next to it, which met the same load on the
// machine; a figure is the median of the pairs' ratios. The floor with QtNetwork is shown
// beside it: the share of the figure that is the toolkit's library and not the console's work.
//
// Usage: orvanta-bench-processes [--repetitions N] [--idle-seconds S] [--idle-repetitions R]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "bench/child_process.h"
#include "bench/child_report.h"
#include "bench/figure_table.h"

namespace orvanta::bench {

namespace {

constexpr double kKiBPerMiB = 1024.0;
constexpr double kNsPerMs = 1e6;
// A footprint run polls ten units three times before it closes.
constexpr const char* kFootprintSpanMs = "1500";

struct Options {
    int repetitions = 11;
    int idleSeconds = 20;
    int idleRepetitions = 3;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int index = 1; index + 1 < argc; index += 2) {
        const int value = std::atoi(argv[index + 1]);
        if (value <= 0) {
            return false;
        }
        if (std::strcmp(argv[index], "--repetitions") == 0) {
            options.repetitions = value;
        } else if (std::strcmp(argv[index], "--idle-seconds") == 0) {
            options.idleSeconds = value;
        } else if (std::strcmp(argv[index], "--idle-repetitions") == 0) {
            options.idleRepetitions = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

struct Run {
    bool ok = false;
    double shownMs = 0.0;
    double peakRssMiB = 0.0;
    double cpuShare = 0.0;
};

Run RunToEnd(const std::vector<std::string>& arguments) {
    const Spawned child = Spawn(arguments);
    if (child.pid < 0) {
        return {};
    }
    const Finished finished = WaitForEnd(child);
    Run run;
    double shownNs = 0.0;
    run.ok = finished.succeeded && FindReportValue(finished.output, child_report::kShown, shownNs);
    run.shownMs = (shownNs - static_cast<double>(child.startedNs)) / kNsPerMs;
    run.peakRssMiB = finished.peakRssKiB / kKiBPerMiB;
    // Only the console reports its CPU share; the floor's stays 0.
    FindReportValue(finished.output, child_report::kCpuShare, run.cpuShare);
    return run;
}

// With `withPad`, a game controller is plugged in and read throughout.
Run RunConsole(const std::string& spanMs, bool withPad = false) {
    const SimProcess sim(ORVANTA_TARLO_SIM);
    if (sim.port() == 0) {
        std::fprintf(stderr, "orvanta-bench-processes: tarlo-sim did not start\n");
        return {};
    }
    std::vector<std::string> command{ORVANTA_BENCH_CONSOLE, std::to_string(sim.port()), spanMs};
    if (withPad) {
        command.emplace_back("pad");
    }
    return RunToEnd(command);
}

Run RunMinimalDialog() {
    return RunToEnd({ORVANTA_BENCH_MINIMAL_DIALOG, kFootprintSpanMs});
}

Run RunNetworkDialog() {
    return RunToEnd({ORVANTA_BENCH_NETWORK_DIALOG, kFootprintSpanMs});
}

// One value of the console and the floor's value from the run next to it, and the value of the
// floor with QtNetwork from the same turn.
struct Paired {
    std::vector<double> console;
    std::vector<double> floor;
    std::vector<double> networkFloor;

    void add(double consoleValue, double floorValue, double networkFloorValue) {
        console.push_back(consoleValue);
        floor.push_back(floorValue);
        networkFloor.push_back(networkFloorValue);
    }
    // The median of the console's values over the baseline's from the same turns.
    double medianRatio(const std::vector<double>& baseline) const {
        std::vector<double> ratios;
        for (std::size_t index = 0; index < console.size(); ++index) {
            ratios.push_back(console[index] / baseline[index]);
        }
        return Median(ratios);
    }
};

struct Samples {
    Paired shownMs;
    Paired peakRssMiB;
    std::vector<double> idleShare;
    std::vector<double> idleWithPadShare;
};

// The three programs of one turn.
struct Turn {
    Run console;
    Run dialog;
    Run networkDialog;
};

bool AddFootprintRuns(const Turn& turn, Samples& samples) {
    std::fprintf(stderr,
                 "console: shown after %.1f ms, peak RSS %.1f MiB; "
                 "minimal dialog: %.1f ms, %.1f MiB; with QtNetwork: %.1f ms, %.1f MiB\n",
                 turn.console.shownMs, turn.console.peakRssMiB, turn.dialog.shownMs,
                 turn.dialog.peakRssMiB, turn.networkDialog.shownMs, turn.networkDialog.peakRssMiB);
    if (!turn.console.ok || !turn.dialog.ok || !turn.networkDialog.ok) {
        return false;
    }
    samples.shownMs.add(turn.console.shownMs, turn.dialog.shownMs, turn.networkDialog.shownMs);
    samples.peakRssMiB.add(turn.console.peakRssMiB, turn.dialog.peakRssMiB,
                           turn.networkDialog.peakRssMiB);
    return true;
}

// Each program goes first in turn, so that none always meets a warmer cache.
bool TakeFootprintSamples(const Options& options, Samples& samples) {
    for (int repetition = 0; repetition < options.repetitions; ++repetition) {
        Turn turn;
        const std::function<void()> runs[] = {
            [&] { turn.console = RunConsole(kFootprintSpanMs); },
            [&] { turn.dialog = RunMinimalDialog(); },
            [&] { turn.networkDialog = RunNetworkDialog(); },
        };
        const std::size_t first = static_cast<std::size_t>(repetition) % std::size(runs);
        for (std::size_t index = 0; index < std::size(runs); ++index) {
            runs[(first + index) % std::size(runs)]();
        }
        if (!AddFootprintRuns(turn, samples)) {
            return false;
        }
    }
    return true;
}

// Without a controller and with one plugged in, taking turns.
bool TakeIdleSamples(const Options& options, Samples& samples) {
    const std::string spanMs = std::to_string(options.idleSeconds * 1000);
    for (int repetition = 0; repetition < options.idleRepetitions; ++repetition) {
        for (const bool withPad : {false, true}) {
            const Run console = RunConsole(spanMs, withPad);
            std::fprintf(stderr, "console idle for %d s%s: %.3f %% of one core\n",
                         options.idleSeconds, withPad ? " with a game controller" : "",
                         console.cpuShare * 100.0);
            if (!console.ok) {
                return false;
            }
            (withPad ? samples.idleWithPadShare : samples.idleShare).push_back(console.cpuShare);
        }
    }
    return true;
}

const char* const kIdleName =
    "Idle cost: console CPU time while polling ten units, no game controller ÷ one core";
const char* const kIdleWithPadName =
    "Idle cost: console CPU time while polling ten units and reading a game controller ÷ one "
    "core";
const char* const kRssName =
    "Footprint: console peak RSS, ten units connected ÷ minimal Qt Widgets dialog";
const char* const kStartName =
    "Start-up to the first shown window: console ÷ minimal Qt Widgets dialog loading QtNetwork";

void PrintIdleFigures(const Options& options, const Samples& samples) {
    const std::pair<const char*, const std::vector<double>*> figures[] = {
        {kIdleName, &samples.idleShare}, {kIdleWithPadName, &samples.idleWithPadShare}};
    for (const auto& [name, shares] : figures) {
        const double share = Median(*shares);
        PrintFigure(
            {name, FormatBounded("%.2f %% of a core over %d s", share * 100.0, options.idleSeconds),
             "one core", share, Below(share, 0.01)});
    }
}

// Which floor a figure is divided by: the minimal dialog, or the same loading QtNetwork.
enum class Floor { Minimal, WithNetwork };

// `valueFormat` formats one value, e.g. "%.0f ms".
void PrintPairedFigure(const char* name, const Paired& paired, const char* valueFormat,
                       double limit, Floor divisor) {
    const bool network = divisor == Floor::WithNetwork;
    const double ratio = paired.medianRatio(network ? paired.networkFloor : paired.floor);
    const std::string console = FormatBounded(valueFormat, Median(paired.console));
    const std::string floor = FormatBounded(valueFormat, Median(paired.floor));
    const std::string networkFloor = FormatBounded(valueFormat, Median(paired.networkFloor));
    const std::string baseline =
        network ? "median " + networkFloor +
                      " (minimal Qt Widgets dialog loading QtNetwork as the console loads it); " +
                      floor + " without QtNetwork"
                : "median " + floor + " (minimal Qt Widgets dialog); " + networkFloor +
                      " with QtNetwork loaded as the console loads it";
    PrintFigure({name, "median " + console, baseline, ratio, AtMost(ratio, limit)});
}

}  // namespace

}  // namespace orvanta::bench

int main(int argc, char** argv) {
    using namespace orvanta::bench;
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: orvanta-bench-processes [--repetitions N] "
                     "[--idle-seconds S] [--idle-repetitions R]\n");
        return 2;
    }
    // The console and the floor both draw into memory: no display is needed or used.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    Samples samples;
    if (!TakeFootprintSamples(options, samples) || !TakeIdleSamples(options, samples)) {
        for (const char* name : {kIdleName, kIdleWithPadName, kRssName, kStartName}) {
            PrintUnmeasured(name, "a program did not run to its end");
        }
        return 1;
    }
    PrintIdleFigures(options, samples);
    PrintPairedFigure(kRssName, samples.peakRssMiB, "%.1f MiB", 1.3, Floor::Minimal);
    PrintPairedFigure(kStartName, samples.shownMs, "%.0f ms", 1.5, Floor::WithNetwork);
    return 0;
}

// Figures 3 and 4: the console's idle cost, footprint and start-up, each program in a process
// of its own on Qt's offscreen platform. The console (orvanta-bench-console) and the toolkit's
// floor (orvanta-bench-minimal-dialog) are started alternately by fork/exec from here, every
// console against a fresh tarlo-sim process, so that
// - the peak RSS is the child's own, from wait4();
// - the start-up runs from the fork to the child's first painted window;
// - the idle cost is the CPU time the console measured of itself while polling ten units.
// Each console run is paired with the floor's run next to it, which met the same load on the
// machine; a figure is the median of the pairs' ratios.
//
// Usage: orvanta-bench-processes [--repetitions N] [--idle-seconds S] [--idle-repetitions R]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/child_report.h"
#include "bench/figure_table.h"
#include "base/text_helpers.h"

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

Run RunConsole(const std::string& spanMs) {
    const SimProcess sim(ORVANTA_TARLO_SIM);
    if (sim.port() == 0) {
        std::fprintf(stderr, "orvanta-bench-processes: tarlo-sim did not start\n");
        return {};
    }
    return RunToEnd({ORVANTA_BENCH_CONSOLE, std::to_string(sim.port()), spanMs});
}

Run RunMinimalDialog() {
    return RunToEnd({ORVANTA_BENCH_MINIMAL_DIALOG, kFootprintSpanMs});
}

// One value of the console and the floor's value from the run next to it.
struct Paired {
    std::vector<double> console;
    std::vector<double> floor;

    void add(double consoleValue, double floorValue) {
        console.push_back(consoleValue);
        floor.push_back(floorValue);
    }
    double medianRatio() const {
        std::vector<double> ratios;
        for (std::size_t index = 0; index < console.size(); ++index) {
            ratios.push_back(console[index] / floor[index]);
        }
        return Median(ratios);
    }
};

struct Samples {
    Paired shownMs;
    Paired peakRssMiB;
    std::vector<double> idleShare;
};

bool AddFootprintRuns(const Run& console, const Run& dialog, Samples& samples) {
    std::fprintf(stderr,
                 "console: shown after %.1f ms, peak RSS %.1f MiB; "
                 "minimal dialog: shown after %.1f ms, peak RSS %.1f MiB\n",
                 console.shownMs, console.peakRssMiB, dialog.shownMs, dialog.peakRssMiB);
    if (!console.ok || !dialog.ok) {
        return false;
    }
    samples.shownMs.add(console.shownMs, dialog.shownMs);
    samples.peakRssMiB.add(console.peakRssMiB, dialog.peakRssMiB);
    return true;
}

// Alternating which goes first, so that neither always meets a warmer cache.
bool TakeFootprintSamples(const Options& options, Samples& samples) {
    for (int repetition = 0; repetition < options.repetitions; ++repetition) {
        Run console;
        Run dialog;
        if (repetition % 2 == 0) {
            console = RunConsole(kFootprintSpanMs);
            dialog = RunMinimalDialog();
        } else {
            dialog = RunMinimalDialog();
            console = RunConsole(kFootprintSpanMs);
        }
        if (!AddFootprintRuns(console, dialog, samples)) {
            return false;
        }
    }
    return true;
}

bool TakeIdleSamples(const Options& options, Samples& samples) {
    const std::string spanMs = std::to_string(options.idleSeconds * 1000);
    for (int repetition = 0; repetition < options.idleRepetitions; ++repetition) {
        const Run console = RunConsole(spanMs);
        std::fprintf(stderr, "console idle for %d s: %.3f %% of one core\n", options.idleSeconds,
                     console.cpuShare * 100.0);
        if (!console.ok) {
            return false;
        }
        samples.idleShare.push_back(console.cpuShare);
    }
    return true;
}

const char* const kIdleName = "Idle cost: console CPU time while polling ten units ÷ one core";
const char* const kRssName =
    "Footprint: console peak RSS, ten units connected ÷ minimal Qt Widgets dialog";
const char* const kStartName =
    "Start-up to the first shown window: console ÷ minimal Qt Widgets dialog";

void PrintIdleFigure(const Options& options, const Samples& samples) {
    const double share = Median(samples.idleShare);
    PrintFigure({kIdleName,
                 FormatBounded("%.2f %% of a core over %d s", share * 100.0, options.idleSeconds),
                 "one core", share, Below(share, 0.01)});
}

// `valueFormat` formats one value, e.g. "%.0f ms".
void PrintPairedFigure(const char* name, const Paired& paired, const char* valueFormat,
                       double limit) {
    const double ratio = paired.medianRatio();
    const std::string console = FormatBounded(valueFormat, Median(paired.console));
    const std::string floor = FormatBounded(valueFormat, Median(paired.floor));
    PrintFigure({name, "median " + console, "median " + floor + " (minimal Qt Widgets dialog)",
                 ratio, AtMost(ratio, limit)});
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
        for (const char* name : {kIdleName, kRssName, kStartName}) {
            PrintUnmeasured(name, "a program did not run to its end");
        }
        return 1;
    }
    PrintIdleFigure(options, samples);
    PrintPairedFigure(kRssName, samples.peakRssMiB, "%.1f MiB", 1.3);
    PrintPairedFigure(kStartName, samples.shownMs, "%.0f ms", 1.5);
    return 0;
}

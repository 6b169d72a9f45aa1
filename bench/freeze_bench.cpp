// Figure 5: the worst freeze an operator sees when one of ten units stops answering. The status
// poll runs on the window's thread, so the time one pass takes is the time the window is frozen.
// Every pass is timed, first with ten answering units and then after unit 5 falls silent (the
// simulator's stop-answering fault): one pass may wait out the reply bound, and no later pass
// may wait on that unit again.
//
// Usage: orvanta-bench-freeze [ROUNDS]   (default 3; each round on fresh units, medians taken)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/figure_table.h"
#include "bench/sim_units.h"
#include "base/text_helpers.h"

namespace orvanta::bench {

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kSilentUnit = 4;
constexpr int kPassesBeforeSilence = 4;
constexpr int kPassesAfterSilence = 10;
constexpr int kDefaultRounds = 3;
// A pass this long has waited on a unit: an ordinary pass takes a millisecond or so.
constexpr double kFreezeShareOfBound = 0.5;

struct RoundResult {
    double worstPassMs = 0.0;
    double worstLaterPassMs = 0.0;  // passes after the worst one
    int freezingPasses = 0;
};

double TimedPollPass(UnitSupervisor& mainWindow) {
    const auto start = std::chrono::steady_clock::now();
    mainWindow.StatusPoll();
    return Milliseconds(std::chrono::steady_clock::now() - start).count();
}

bool RunRound(double boundMs, RoundResult& result) {
    ConnectedSimUnits units;
    if (!units.allConnected()) {
        return false;
    }
    for (int pass = 0; pass < kPassesBeforeSilence; ++pass) {
        TimedPollPass(units.supervisor());
    }
    sim::FaultPlan silent;
    silent.stopAnsweringAfter = 0;
    units.server().setUnitFaults(kSilentUnit, silent);

    std::vector<double> passesMs;
    for (int pass = 0; pass <= kPassesAfterSilence; ++pass) {
        passesMs.push_back(TimedPollPass(units.supervisor()));
    }
    const auto worst = std::max_element(passesMs.begin(), passesMs.end());
    result.worstPassMs = *worst;
    result.worstLaterPassMs =
        worst + 1 == passesMs.end() ? 0.0 : *std::max_element(worst + 1, passesMs.end());
    result.freezingPasses =
        static_cast<int>(std::count_if(passesMs.begin(), passesMs.end(), [boundMs](double passMs) {
            return passMs >= kFreezeShareOfBound * boundMs;
        }));
    return true;
}

struct Summary {
    double boundMs = 0.0;
    std::vector<double> worstPassMs;
    std::vector<double> worstLaterPassMs;
    int mostFreezingPasses = 0;
};

const char* const kWorstName =
    "Worst freeze when 1 of 10 units stops answering: longest poll pass ÷ reply bound";
const char* const kLaterName =
    "Freeze in the passes after that: longest later poll pass ÷ reply bound";

// The silent unit's one wait is the bound itself; the rest of that pass (nine answering units)
// and the timer's wake-up latency come on top, hence the slack.
void PrintWorstFigure(const Summary& summary) {
    const double worstMs = Median(summary.worstPassMs);
    const double ratio = worstMs / summary.boundMs;
    const bool once = summary.mostFreezingPasses == 1;
    PrintFigure(
        {kWorstName,
         FormatBounded("%.1f ms, in %d pass(es) per round", worstMs, summary.mostFreezingPasses),
         FormatBounded("%.0f ms reply bound (`ConsoleContext::replyTimeout`)", summary.boundMs),
         ratio, Goal{"≤ 1 bound (+2 % slack), once", once && ratio <= 1.02}});
}

void PrintLaterFigure(const Summary& summary) {
    const double laterMs = Median(summary.worstLaterPassMs);
    const double ratio = laterMs / summary.boundMs;
    PrintFigure({kLaterName,
                 FormatBounded("%.2f ms over the next %d passes", laterMs, kPassesAfterSilence),
                 FormatBounded("%.0f ms reply bound", summary.boundMs), ratio,
                 Goal{"no wait on the unit (< 0.05)", ratio < 0.05}});
}

}  // namespace

}  // namespace orvanta::bench

int main(int argc, char** argv) {
    using namespace orvanta::bench;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    Summary summary;
    summary.boundMs = Milliseconds(orvanta::kReplyTimeout).count();
    for (int round = 1; round <= rounds; ++round) {
        RoundResult result;
        if (!RunRound(summary.boundMs, result)) {
            PrintUnmeasured(kWorstName, "the simulated units did not all open");
            PrintUnmeasured(kLaterName, "the simulated units did not all open");
            return 1;
        }
        std::fprintf(
            stderr,
            "round %d: worst pass %.1f ms, worst later pass %.2f ms, %d freezing pass(es)\n", round,
            result.worstPassMs, result.worstLaterPassMs, result.freezingPasses);
        summary.worstPassMs.push_back(result.worstPassMs);
        summary.worstLaterPassMs.push_back(result.worstLaterPassMs);
        summary.mostFreezingPasses = std::max(summary.mostFreezingPasses, result.freezingPasses);
    }
    PrintWorstFigure(summary);
    PrintLaterFigure(summary);
    return 0;
}

// Figure 7: how far apart in time ten units receive an All command, and that a slow unit does
// not spread it. The console's window, in this process, has its ten units open against ten
// recording peers on loopback (bench/recording_peer.h), each noting on its own thread the moment
// it read each frame, and polls them on its own timer. Each press is the Control page's Forward
// Run All (ControlPage::ForwardRunAll, which checks that the whole take is ready and then writes
// to every unit through CommandUnits); its spread is the time from the first unit's read of the
// Forward Run frame to the tenth's. A press the readiness check refuses ends the benchmark. Two
// kinds of press take turns:
// - healthy: every unit answers at once;
// - slow: unit 5 answers every request 0.8 s late (it still reads each at once), and has a poll
//   waiting for its answer when Forward Run All is pressed.
// For comparison, standard error also shows the spread of a raw client writing the same frame
// to ten further peers with blocking send() calls.
//
// Usage: orvanta-bench-all-command [ROUNDS]   (default 8; each round takes five presses of
// each kind)

#include <QApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "bench/console_window.h"
#include "bench/figure_table.h"
#include "bench/raw_frame_io.h"
#include "bench/raw_units.h"
#include "bench/recording_peer.h"
#include "pages/control/control_page.h"

namespace orvanta::bench {

namespace {

using Clock = RecordingPeer::Clock;

constexpr int kSlowUnit = 4;
constexpr std::chrono::milliseconds kSlowReplyDelay{800};
constexpr int kPressesPerKindAndRound = 5;
constexpr int kDefaultRounds = 8;
// Between two presses, so that a poll may come and go.
constexpr std::chrono::milliseconds kPauseBetweenPresses{150};
// The goals: a slow unit at most doubles the spread, and the spread stays under 5 ms.
constexpr double kMostSlowRatio = 2.0;
constexpr double kMostSpreadUs = 5000.0;
constexpr protocol::CommandCode kForwardRun = protocol::command_code::kForwardRun;

struct Samples {
    std::vector<double> healthyUs;
    std::vector<double> slowUs;
    std::vector<double> rawUs;
};

class AllCommandBench {
public:
    // Forward Run All refuses units whose run state no poll has shown yet: every unit is polled
    // once before the first press.
    bool start() {
        console_.window().show();
        if (!console_.openInTurn(consolePeers_.ports())) {
            return false;
        }
        const ConsoleContext& context = console_.context();
        const PollMark opened = context.unitTable.pollMarkNow();
        if (!console_.events().until([&] { return context.hasFreshPollSince(opened); })) {
            return false;
        }
        raw_.emplace(rawPeers_.ports());
        return raw_->connected();
    }

    bool round(Samples& samples) {
        for (int press = 0; press < kPressesPerKindAndRound; ++press) {
            if (!forwardRunAll(samples.healthyUs) || !rawSend(samples.rawUs)) {
                return false;
            }
        }
        makeSlow();
        for (int press = 0; press < kPressesPerKindAndRound; ++press) {
            if (!slowForwardRunAll(samples.slowUs) || !rawSend(samples.rawUs)) {
                return false;
            }
        }
        return makeHealthy();
    }

private:
    bool forwardRunAll(std::vector<double>& spreadsUs) {
        console_.events().lasting(kPauseBetweenPresses);
        const Clock::time_point pressed = Clock::now();
        refusal_.reset();
        console_.window().controlPage().ForwardRunAll([this](const CommandOutcome& outcome) {
            if (!outcome.sent) {
                refusal_ = outcome.text;
            }
        });
        if (refusal_) {
            std::fprintf(stderr, "%s\n", refusal_->c_str());
            return false;
        }
        std::optional<double> spreadUs;
        const bool allRead = console_.events().until([&] {
            spreadUs = consolePeers_.spreadOfReadsSince(kForwardRun, pressed);
            return spreadUs.has_value();
        });
        if (!allRead) {
            std::fprintf(stderr, "a unit did not read the console's Forward Run\n");
            return false;
        }
        spreadsUs.push_back(*spreadUs);
        return true;
    }

    // A press while the slow unit has a poll waiting for its late answer.
    bool slowForwardRunAll(std::vector<double>& spreadsUs) {
        const bool slowUnitBusy = console_.events().until(
            [this] { return console_.context().link(kSlowUnit).waitingRequests() != 0; });
        return slowUnitBusy && forwardRunAll(spreadsUs);
    }

    bool rawSend(std::vector<double>& spreadsUs) {
        console_.events().lasting(kPauseBetweenPresses);
        const Clock::time_point sent = Clock::now();
        std::optional<double> spreadUs;
        const bool allRead = raw_->sendToEach(ActionRequest(kForwardRun)) &&
                             raw_->receiveFromEach() && console_.events().until([&] {
                                 spreadUs = rawPeers_.spreadOfReadsSince(kForwardRun, sent);
                                 return spreadUs.has_value();
                             });
        if (!allRead) {
            std::fprintf(stderr, "a unit did not read the raw client's Forward Run\n");
            return false;
        }
        spreadsUs.push_back(*spreadUs);
        return true;
    }

    // The slow unit's answers start to come late; polls meet that before the first press.
    void makeSlow() {
        consolePeers_.unit(kSlowUnit).setReplyDelay(kSlowReplyDelay);
        console_.events().lasting(kSlowReplyDelay);
    }

    // Answers at once again, once its late answers are all in.
    bool makeHealthy() {
        consolePeers_.unit(kSlowUnit).setReplyDelay({});
        return console_.events().until(
            [this] { return console_.context().link(kSlowUnit).waitingRequests() == 0; });
    }

    // Why the readiness check refused the latest press, if it did.
    std::optional<std::string> refusal_;
    RecordingUnits consolePeers_;
    RecordingUnits rawPeers_;
    ConsoleWindow console_;
    std::optional<RawUnits> raw_;
};

const char* const kName =
    "All command spread, first to tenth unit reading Forward Run All after the take's readiness "
    "check, with one unit answering 0.8 s late ÷ all units healthy";

void PrintFigures(const Samples& samples) {
    const double healthyUs = Median(samples.healthyUs);
    const double slowUs = Median(samples.slowUs);
    const double ratio = slowUs / healthyUs;
    const Goal goal{FormatBounded("≤ %g, both < %g ms", kMostSlowRatio, kMostSpreadUs / 1000.0),
                    ratio <= kMostSlowRatio && healthyUs < kMostSpreadUs && slowUs < kMostSpreadUs};
    PrintFigure({kName, FormatBounded("median %.0f µs with unit 5 late", slowUs),
                 FormatBounded("median %.0f µs, all healthy (raw client writing ten frames: %.0f "
                               "µs)",
                               healthyUs, Median(samples.rawUs)),
                 ratio, goal});
}

}  // namespace

}  // namespace orvanta::bench

int main(int argc, char** argv) {
    using namespace orvanta::bench;
    const int rounds = CountArgument(argc, argv, kDefaultRounds);
    const OffscreenApplication application(argv);
    AllCommandBench bench;
    Samples samples;
    bool measured = bench.start();
    for (int round = 1; measured && round <= rounds; ++round) {
        measured = bench.round(samples);
        std::fprintf(stderr,
                     "round %d: spread healthy %.0f µs, slow %.0f µs, raw %.0f µs (medians so "
                     "far)\n",
                     round, Median(samples.healthyUs), Median(samples.slowUs),
                     Median(samples.rawUs));
    }
    if (!measured) {
        PrintUnmeasured(kName, "Forward Run did not reach every unit");
        return 1;
    }
    PrintFigures(samples);
    return 0;
}

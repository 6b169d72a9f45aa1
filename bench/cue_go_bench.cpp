// Figure 9: how far apart in time ten units receive a cue's GO, and that a slow unit does not
// spread it. The console's window, in this process, has its ten units open against ten
// recording peers on loopback (bench/recording_peer.h) that keep a run state as units do (a goto
// frame takes them into Goto Ready, a Goto back to standing) and note on their own threads the
// moment they read each frame. Each press loads a cue of ten targets, each unit its own
// (CuePlayer::Load), waits for a poll that shows every unit in Goto Ready, then presses GO
// (CuePlayer::Go, which checks that every unit of the cue is ready and then writes Goto to each
// through CommandUnits); its spread is the time from the first unit's read of Goto to the
// tenth's. A press the readiness check refuses ends the benchmark. Two kinds of press take turns:
// - healthy: every unit answers at once;
// - slow: unit 5 answers every request 0.8 s late (it still reads each at once), and has a poll
//   waiting for its answer when GO is pressed.
//
// Usage: orvanta-bench-cue-go [ROUNDS]   (default 4; each round takes five presses of each kind)

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "bench/console_window.h"
#include "bench/figure_table.h"
#include "bench/recording_peer.h"
#include "pages/cues/cue_player.h"

namespace orvanta::bench {

namespace {

using Clock = RecordingPeer::Clock;

constexpr int kSlowUnit = 4;
constexpr std::chrono::milliseconds kSlowReplyDelay{800};
constexpr int kPressesPerKindAndRound = 5;
constexpr int kDefaultRounds = 4;
// Between a press's Load and its GO: the peers' threads then wake for GO from the same rest in
// both kinds of press (pressed just after a poll, healthy peers are still awake; the slow kind
// waits for the slow unit's poll, when they rest).
constexpr std::chrono::milliseconds kPauseBeforeGo{400};
// The goals: a slow unit at most doubles the spread, and the spread stays under 5 ms.
constexpr double kMostSlowRatio = 2.0;
constexpr double kMostSpreadUs = 5000.0;
constexpr protocol::CommandCode kGoto = protocol::command_code::kGoto;

struct Samples {
    std::vector<double> healthyUs;
    std::vector<double> slowUs;
};

// Ten targets, each unit its own.
Cue TenUnitCue() {
    Cue cue;
    cue.number = *CueNumber::Parse("1");
    cue.name = "Ten units";
    for (int unit = 0; unit < kUnitCount; ++unit) {
        cue.targets[static_cast<std::size_t>(unit)] = 100.0f + 10.0f * static_cast<float>(unit);
    }
    return cue;
}

class CueGoBench {
public:
    bool start() {
        for (int unit = 0; unit < kUnitCount; ++unit) {
            peers_.unit(unit).keepGotoState();
        }
        console_.window().show();
        if (!console_.openInTurn(peers_.ports())) {
            return false;
        }
        player().list().assign({TenUnitCue()});
        return polledSinceNow();
    }

    bool round(Samples& samples) {
        for (int press = 0; press < kPressesPerKindAndRound; ++press) {
            if (!loadAndGo(samples.healthyUs, false)) {
                return false;
            }
        }
        peers_.unit(kSlowUnit).setReplyDelay(kSlowReplyDelay);
        for (int press = 0; press < kPressesPerKindAndRound; ++press) {
            if (!loadAndGo(samples.slowUs, true)) {
                return false;
            }
        }
        peers_.unit(kSlowUnit).setReplyDelay({});
        return console_.events().until(
            [this] { return console_.context().link(kSlowUnit).waitingRequests() == 0; });
    }

private:
    CuePlayer& player() { return console_.window().cueShow().player(); }

    // Every unit has finished a poll begun from now on.
    bool polledSinceNow() {
        const ConsoleContext& context = console_.context();
        const PollMark mark = context.unitTable.pollMarkNow();
        return console_.events().until([&] { return context.hasFreshPollSince(mark); });
    }

    bool loadAndGo(std::vector<double>& spreadsUs, bool slow) {
        player().Load(0);
        const bool loaded = console_.events().until(
            [this] { return player().played() && player().played()->state == CueState::Loaded; });
        if (!loaded || !polledSinceNow()) {
            std::fprintf(stderr, "the cue did not load\n");
            return false;
        }
        console_.events().lasting(kPauseBeforeGo);
        const bool slowUnitBusy = !slow || console_.events().until([this] {
            return console_.context().link(kSlowUnit).waitingRequests() != 0;
        });
        std::optional<std::string> refusal;
        const Clock::time_point pressed = Clock::now();
        player().Go(0, [&refusal](const CommandOutcome& outcome) {
            if (!outcome.sent) {
                refusal = outcome.text;
            }
        });
        std::optional<double> spreadUs;
        const bool allRead = slowUnitBusy && !refusal && console_.events().until([&] {
            spreadUs = peers_.spreadOfReadsSince(kGoto, pressed);
            return spreadUs.has_value() || refusal.has_value();
        });
        if (!allRead || refusal) {
            std::fprintf(stderr, "%s\n",
                         refusal.value_or("a unit did not read the cue's Goto").c_str());
            return false;
        }
        spreadsUs.push_back(*spreadUs);
        // The units stand again before the next Load.
        return polledSinceNow();
    }

    RecordingUnits peers_;
    ConsoleWindow console_;
};

const char* const kName =
    "Cue GO spread, first to tenth unit reading Goto after the cue's readiness check, each unit "
    "loaded with its own target, with one unit answering 0.8 s late ÷ all units healthy";

void PrintFigures(const Samples& samples) {
    const double healthyUs = Median(samples.healthyUs);
    const double slowUs = Median(samples.slowUs);
    const double ratio = slowUs / healthyUs;
    const Goal goal{FormatBounded("≤ %g, both < %g ms", kMostSlowRatio, kMostSpreadUs / 1000.0),
                    ratio <= kMostSlowRatio && healthyUs < kMostSpreadUs && slowUs < kMostSpreadUs};
    PrintFigure({kName, FormatBounded("median %.0f µs with unit 5 late", slowUs),
                 FormatBounded("median %.0f µs, all healthy", healthyUs), ratio, goal});
}

}  // namespace

}  // namespace orvanta::bench

int main(int argc, char** argv) {
    using namespace orvanta::bench;
    const int rounds = CountArgument(argc, argv, kDefaultRounds);
    const OffscreenApplication application(argv);
    CueGoBench bench;
    Samples samples;
    bool measured = bench.start();
    for (int round = 1; measured && round <= rounds; ++round) {
        measured = bench.round(samples);
        std::fprintf(stderr, "round %d: spread healthy %.0f µs, slow %.0f µs (medians so far)\n",
                     round, Median(samples.healthyUs), Median(samples.slowUs));
    }
    if (!measured) {
        PrintUnmeasured(kName, "the cue's Goto did not reach every unit");
        return 1;
    }
    PrintFigures(samples);
    return 0;
}

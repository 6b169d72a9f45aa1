// Figure 2: what a status poll pass of ten units costs. The console's window, in this process,
// has its ten units connected to ten echo peers, each answering on a thread of its own as a
// unit on a machine of its own would; its poll timer is stopped and the benchmark starts each
// pass itself (UnitSupervisor::StatusPoll, what the timer calls), timing it until every unit's
// poll has finished: GetStatus and GetFrame to each unit, their replies shown in the strip.
// Two figures, each from passes taking turns with their baseline:
// - units answering at once: a pass ÷ the same twenty round trips made by a raw client on ten
//   peers of its own, GetStatus to every unit at once and GetFrame to each as its status comes;
// - units answering 1 ms after each request, as over a network: a pass ÷ one raw round trip to
//   such a peer. A poll that asked the units one after the other would take twenty.
//
// Usage: orvanta-bench-poll [PASSES]   (default 300 of each kind)

#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#include "base/text_helpers.h"
#include "bench/console_window.h"
#include "bench/echo_peer.h"
#include "bench/figure_table.h"
#include "bench/raw_frame_io.h"
#include "bench/raw_units.h"
#include "tests/support/simulated_units.h"

namespace orvanta::bench {

namespace {

using Clock = std::chrono::steady_clock;
using Microseconds = std::chrono::duration<double, std::micro>;

constexpr int kDefaultPasses = 300;
constexpr std::chrono::microseconds kNetworkReplyDelay{1000};

// The median time of each of two actions taken in turn, `passes` times each.
struct PairedMedians {
    double subjectUs = 0.0;
    double baselineUs = 0.0;
};

// Runs `action` once and notes how long it took; false when it failed.
bool TimeOnce(const std::function<bool()>& action, std::vector<double>& samplesUs) {
    const Clock::time_point start = Clock::now();
    const bool done = action();
    samplesUs.push_back(Microseconds(Clock::now() - start).count());
    return done;
}

bool TimeInTurn(int passes, const std::function<bool()>& subject,
                const std::function<bool()>& baseline, PairedMedians& medians) {
    std::vector<double> subjectUs;
    std::vector<double> baselineUs;
    for (int pass = 0; pass < passes; ++pass) {
        if (!TimeOnce(subject, subjectUs) || !TimeOnce(baseline, baselineUs)) {
            return false;
        }
    }
    medians = {Median(subjectUs), Median(baselineUs)};
    return true;
}

class PollBench {
public:
    void start() {
        console_.window().show();
        console_.window().timers().stop(kStatusPollTimerId);
    }

    // The console's ten units on `peers`, in place of those it had.
    bool connectTo(const EchoUnits& peers) {
        const RawUnits::Ports ports = peers.ports();
        for (int unit = 0; unit < kUnitCount; ++unit) {
            console_.supervisor().DisconnectUnit(unit);
            if (!test_support::ConnectOverLoopback(console_.context(), unit, ports[unit])) {
                return false;
            }
        }
        return true;
    }

    // False when a unit's poll did not finish, or its link was given up: a pass that left a
    // unit out would only look fast.
    bool pollPass() {
        ConsoleContext& context = console_.context();
        const PollMark mark = context.unitTable.pollMarkNow();
        console_.supervisor().StatusPoll();
        return console_.events().until([&] { return context.hasFreshPollSince(mark); }) &&
               allReachable();
    }

private:
    bool allReachable() const {
        for (int unit = 0; unit < kUnitCount; ++unit) {
            if (!console_.context().isReachable(unit)) {
                return false;
            }
        }
        return true;
    }

    ConsoleWindow console_;
};

const char* const kAtOnceName =
    "Status poll pass, ten units answering at once ÷ the same 20 round trips made by a raw "
    "client, ten units at once";
const char* const kNetworkName =
    "Status poll pass, ten units answering 1 ms after each request ÷ one raw round trip to such "
    "a unit";

bool PrintAtOnceFigure(PollBench& bench, int passes) {
    const EchoUnits consolePeers;
    const EchoUnits rawPeers;
    const RawUnits raw(rawPeers.ports());
    PairedMedians medians;
    if (!raw.connected() || !bench.connectTo(consolePeers) ||
        !TimeInTurn(
            passes, [&] { return bench.pollPass(); }, [&] { return raw.pollPass(); }, medians)) {
        PrintUnmeasured(kAtOnceName, "an echo peer did not answer");
        return false;
    }
    const double ratio = medians.subjectUs / medians.baselineUs;
    PrintFigure(
        {kAtOnceName, FormatBounded("median %.0f µs per pass", medians.subjectUs),
         FormatBounded("median %.0f µs (raw client, ten echo peers alike)", medians.baselineUs),
         ratio, AtMost(ratio, 1.2)});
    return true;
}

bool PrintNetworkFigure(PollBench& bench, int passes) {
    const EchoUnits consolePeers(kNetworkReplyDelay);
    const EchoPeer rawPeer(kNetworkReplyDelay);
    const int rawSocket = rawPeer.port() != 0 ? ConnectToLoopback(rawPeer.port()) : -1;
    const FrameBytes request = ActionRequest(protocol::command_code::kGetStatus);
    FrameBytes reply{};
    PairedMedians medians;
    const bool measured = rawSocket >= 0 && bench.connectTo(consolePeers) &&
                          TimeInTurn(
                              passes, [&] { return bench.pollPass(); },
                              [&] { return RawRoundTrip(rawSocket, request, reply); }, medians);
    if (rawSocket >= 0) {
        ::close(rawSocket);
    }
    if (!measured) {
        PrintUnmeasured(kNetworkName, "an echo peer did not answer");
        return false;
    }
    const double ratio = medians.subjectUs / medians.baselineUs;
    PrintFigure({kNetworkName, FormatBounded("median %.0f µs per pass", medians.subjectUs),
                 FormatBounded("median %.0f µs (raw GetStatus round trip, an echo peer alike)",
                               medians.baselineUs),
                 ratio, AtMost(ratio, 3.0)});
    return true;
}

}  // namespace

}  // namespace orvanta::bench

int main(int argc, char** argv) {
    using namespace orvanta::bench;
    const int passes = CountArgument(argc, argv, kDefaultPasses);
    const OffscreenApplication application(argv);
    PollBench bench;
    bench.start();
    const bool atOnce = PrintAtOnceFigure(bench, passes);
    const bool network = PrintNetworkFigure(bench, passes);
    return atOnce && network ? 0 : 1;
}

// Figure 4: the longest stall of the window's event loop while units misbehave. A probe timer
// on the window's thread asks to fire 10 ms after each firing and notes how late it came; the
// longest lateness over a span is the span's worst stall. Spans of two kinds take turns:
// - troubled: the console's window has units 1 to 7 of the simulator open and healthy, unit 8
//   answering every command 0.8 s late, unit 9 silent after its version check (it reads every
//   request and never answers, until the console gives it up), and unit 10 connecting to a local
//   listener whose backlog is full, which never answers a connect (each connect that runs out of
//   time is followed by another Open, as an operator trying again);
// - idle: the same window with no unit connected.
// Each troubled span lasts long enough for the connect bound and the silence limit to run out in
// it. The figure compares the median of the troubled spans' worst stalls with the idle spans'.
//
// Usage: orvanta-bench-responsiveness [ROUNDS]   (default 5; a round is one span of each kind)

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/text_helpers.h"
#include "bench/console_window.h"
#include "bench/figure_table.h"
#include "tests/support/simulated_units.h"

namespace orvanta::bench {

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr std::chrono::milliseconds kProbePeriod{10};
constexpr std::chrono::milliseconds kSlowReplyDelay{800};
constexpr int kSlowUnit = 7;
constexpr int kSilentUnit = 8;
constexpr int kConnectingUnit = 9;
constexpr int kDefaultRounds = 5;
// Past the connect bound and the silence limit, with two seconds' margin.
constexpr std::chrono::milliseconds kSpan =
    std::max(kConnectTimeout, kSilenceLimit) + std::chrono::seconds(2);

// A 10 ms timer on the window's thread, armed again at each firing, noting the longest lateness.
class StallProbe : public QObject {
public:
    StallProbe() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { fired(); });
        arm();
    }

    // Starts a span afresh: a firing that fell due before it, while the benchmark itself kept
    // the thread busy, counts for nothing.
    void reset() {
        worst_ = Clock::duration::zero();
        firings_ = 0;
        since_ = Clock::now();
        arm();
    }
    double worstMs() const { return Milliseconds(worst_).count(); }
    double worstAtSeconds() const {
        return std::chrono::duration<double>(worstAt_ - since_).count();
    }
    int firings() const { return firings_; }

private:
    void arm() {
        due_ = Clock::now() + kProbePeriod;
        timer_.start(kProbePeriod);
    }
    void fired() {
        const Clock::time_point now = Clock::now();
        if (now - due_ > worst_) {
            worst_ = now - due_;
            worstAt_ = due_;
        }
        ++firings_;
        arm();
    }

    QTimer timer_;
    Clock::time_point due_;
    Clock::time_point since_;
    Clock::duration worst_ = Clock::duration::zero();
    Clock::time_point worstAt_;
    int firings_ = 0;
};

// A listener on this machine that never takes a connection: its backlog of one is taken by a
// connection of its own, so the kernel drops every further connection request and a connect to
// it waits until its bound runs out.
class NeverAnswering {
public:
    NeverAnswering() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool listening =
            listener_ >= 0 &&
            ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 0) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        if (!listening) {
            return;
        }
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(filler_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~NeverAnswering() {
        for (const int socket : {filler_, listener_}) {
            if (socket >= 0) {
                ::close(socket);
            }
        }
    }
    NeverAnswering(const NeverAnswering&) = delete;
    NeverAnswering& operator=(const NeverAnswering&) = delete;

    // 0 when it could not listen.
    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    std::uint16_t port_ = 0;
};

sim::SimConfig TroubledUnits() {
    sim::SimConfig config;
    config.units = kConnectingUnit;
    config.unitFaults[kSlowUnit].replyDelay = kSlowReplyDelay;
    config.unitFaults[kSilentUnit].stopAnsweringAfter = 1;
    return config;
}

struct Samples {
    std::vector<double> troubledMs;
    std::vector<double> idleMs;
};

// Each round meets a simulator of its own: a unit the console has disconnected keeps its
// connection open until the unit is opened again, so the last round's simulator units could
// not be had afresh.
class ResponsivenessBench {
public:
    ResponsivenessBench() {
        // Another Open once a connect has run out of time; later, not inside the Open that
        // raised the box.
        console_.onBox = [this](const BoxMessage&) {
            if (troubled_) {
                QTimer::singleShot(0, &console_.window(), [this] { openConnectingUnit(); });
            }
        };
    }

    // The window shown and painted, and one troubled span gone through unmeasured: what is done
    // once in a run (the first paint, the first look-up, the first texts drawn) is no unit's
    // doing.
    bool start() {
        console_.window().show();
        if (neverAnswering_.port() == 0 || !openTroubledUnits()) {
            return false;
        }
        console_.events().lasting(kSpan);
        closeTroubledUnits();
        return true;
    }

    bool round(Samples& samples) {
        samples.idleMs.push_back(measureSpan("idle"));
        if (!openTroubledUnits()) {
            return false;
        }
        samples.troubledMs.push_back(measureSpan("troubled"));
        closeTroubledUnits();
        return true;
    }

private:
    double measureSpan(const char* kind) {
        probe_.reset();
        console_.events().lasting(kSpan);
        std::fprintf(stderr, "%s span: %d probes, worst %.2f ms late, %.2f s into the span\n", kind,
                     probe_.firings(), probe_.worstMs(), probe_.worstAtSeconds());
        return probe_.worstMs();
    }

    bool openTroubledUnits() {
        units_.emplace(TroubledUnits(), test_support::SimulatorClock::Wall);
        if (!units_->start() || !console_.openInTurn(kConnectingUnit, units_->server.port())) {
            return false;
        }
        troubled_ = true;
        openConnectingUnit();
        return true;
    }

    void openConnectingUnit() {
        console_.open(kConnectingUnit, kLocalAddress, neverAnswering_.port());
    }

    void closeTroubledUnits() {
        troubled_ = false;
        for (int unit = 0; unit < kUnitCount; ++unit) {
            console_.supervisor().DisconnectUnit(unit);
        }
        units_.reset();
    }

    NeverAnswering neverAnswering_;
    ConsoleWindow console_;
    std::optional<test_support::SimulatedUnits> units_;
    StallProbe probe_;
    bool troubled_ = false;
};

const char* const kResponsivenessName =
    "Responsiveness: longest event-loop stall, units 8 slow, 9 silent, 10 connecting to a host "
    "that never answers ÷ no unit connected";

}  // namespace

}  // namespace orvanta::bench

int main(int argc, char** argv) {
    using namespace orvanta::bench;
    const int rounds = CountArgument(argc, argv, kDefaultRounds);
    const OffscreenApplication application(argv);
    ResponsivenessBench bench;
    Samples samples;
    bool measured = bench.start();
    for (int round = 0; measured && round < rounds; ++round) {
        measured = bench.round(samples);
    }
    if (!measured) {
        PrintUnmeasured(kResponsivenessName, "the units could not be set up");
        return 1;
    }
    const double troubledMs = Median(samples.troubledMs);
    const double idleMs = Median(samples.idleMs);
    const double ratio = troubledMs / idleMs;
    PrintFigure(
        {kResponsivenessName,
         orvanta::FormatBounded("median %.2f ms over %d spans of %lld s", troubledMs, rounds,
                                static_cast<long long>(kSpan.count() / 1000)),
         orvanta::FormatBounded("median %.2f ms, the same window with no unit connected", idleMs),
         ratio, AtMost(ratio, 2.0)});
    return 0;
}

// Figure 8: a flood of /orvanta/stop. The console's window, in this process, has ten units of
// the simulator open, polls them on its own timer and listens for OSC as the application wires
// it, with one stop peer (a socket of this program that counts what it is forwarded). A thread
// of its own sends /orvanta/stop from one allowed sender at 100,000 datagrams a second for 30 s
// (sendmmsg, 100 datagrams each millisecond) and counts the replies. Meanwhile:
// - the process's resident memory is sampled every 100 ms, from just before the flood to 2 s
//   after it;
// - each unit's last poll answer is looked at every 100 ms, and every "Not answering" the
//   console raises is counted;
// - once a second the Esc key is posted to the window's event queue (QCoreApplication::
//   postEvent, so it waits its turn behind whatever the loop is doing, as a real key press
//   does) and timed to the moment the simulator has read, for every unit, the request the key
//   wrote last to it (its number on the unit's link, from the moment the key's stop is told);
//   the same is timed with no flood first, the baseline.
//
// Usage: orvanta-bench-stop-flood [SECONDS]   (default 30: how long the flood lasts)

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/text_helpers.h"
#include "bench/console_window.h"
#include "bench/figure_table.h"
#include "osc/osc_remote.h"
#include "remote/console_remote.h"
#include "remote/remote_feeds.h"
#include "tests/support/simulated_units.h"

namespace orvanta::bench {

namespace {

using Clock = std::chrono::steady_clock;
using Microseconds = std::chrono::duration<double, std::micro>;
using Seconds = std::chrono::duration<double>;

constexpr int kDefaultSeconds = 30;
constexpr int kStopsPerSecond = 100000;
constexpr int kStopsPerBatch = 100;
constexpr std::chrono::microseconds kBatchPeriod{1000};
constexpr int kIdleEscSamples = 15;
constexpr std::chrono::milliseconds kPauseBetweenEscs{150};
constexpr std::chrono::milliseconds kSamplePeriod{100};
constexpr std::chrono::seconds kAfterFlood{2};
constexpr double kMiB = 1024.0 * 1024.0;
// The poll's own bound: a unit last answered longer ago than a poll period and its reply bound
// has missed a poll.
constexpr Seconds kPollBound = std::chrono::milliseconds(kStatusPollPeriodMs) + kReplyTimeout;

double ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A UDP socket bound to a free loopback port.
int BoundSocket() {
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any = Loopback(0);
    if (socket < 0 || bind(socket, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        return -1;
    }
    return socket;
}

int PortOf(int socket) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// When the simulator read each of its units' latest requests: each unit's requests are counted
// from 1 on its connection, as the console's link numbers them, and the last 8192 read times are
// kept, in memory taken before the flood.
class RequestReadings {
public:
    static constexpr std::size_t kKept = 8192;

    RequestReadings() {
        for (std::vector<Clock::time_point>& times : times_) {
            times.resize(kKept);
        }
    }

    // The simulator's command log: "unit 3 (1,0) Stop value 0 -> ..." (units from 1).
    void log(const std::string& line) {
        const Clock::time_point now = Clock::now();
        const int unit = std::atoi(line.c_str() + std::string_view("unit ").size()) - 1;
        if (unit < 0 || unit >= kUnitCount) {
            return;
        }
        std::lock_guard lock(mutex_);
        const std::uint64_t number = ++read_[unit];
        times_[unit][number % kKept] = now;
    }

    // The moment the last of the units read its request `numbers[unit]`; nothing until all have.
    std::optional<Clock::time_point> allRead(const std::array<std::uint64_t, kUnitCount>& numbers) {
        std::lock_guard lock(mutex_);
        Clock::time_point last{};
        for (int unit = 0; unit < kUnitCount; ++unit) {
            if (read_[unit] < numbers[unit] || read_[unit] - numbers[unit] >= kKept) {
                return std::nullopt;
            }
            last = std::max(last, times_[unit][numbers[unit] % kKept]);
        }
        return last;
    }

private:
    std::mutex mutex_;
    std::array<std::uint64_t, kUnitCount> read_{};
    std::array<std::vector<Clock::time_point>, kUnitCount> times_;
};

sim::SimConfig TenLoggedUnits(RequestReadings& readings) {
    sim::SimConfig config;
    config.units = kUnitCount;
    config.commandLog = [&readings](const std::string& line) { readings.log(line); };
    return config;
}

// /orvanta/stop as one OSC datagram: the address and an empty type tag string, each padded to
// four bytes.
constexpr char kStopDatagram[] = "/orvanta/stop\0\0\0,\0\0\0";
constexpr std::size_t kStopDatagramSize = sizeof kStopDatagram - 1;

// Sends /orvanta/stop at kStopsPerSecond on a thread of its own and counts the replies.
class StopFlood {
public:
    explicit StopFlood(int port) : socket_(BoundSocket()), target_(Loopback(port)) {}
    StopFlood(const StopFlood&) = delete;
    StopFlood& operator=(const StopFlood&) = delete;
    ~StopFlood() {
        stop();
        close(socket_);
    }

    void start(Clock::duration lasting) {
        thread_ = std::thread([this, lasting] { run(lasting); });
    }
    void stop() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    long long sent() const { return sent_; }
    long long answered() const { return answered_; }

private:
    void run(Clock::duration lasting) {
        std::array<iovec, kStopsPerBatch> pieces{};
        std::array<mmsghdr, kStopsPerBatch> batch{};
        for (int index = 0; index < kStopsPerBatch; ++index) {
            pieces[index] = {const_cast<char*>(kStopDatagram), kStopDatagramSize};
            batch[index].msg_hdr.msg_iov = &pieces[index];
            batch[index].msg_hdr.msg_iovlen = 1;
            batch[index].msg_hdr.msg_name = &target_;
            batch[index].msg_hdr.msg_namelen = sizeof target_;
        }
        const Clock::time_point end = Clock::now() + lasting;
        for (Clock::time_point next = Clock::now(); next < end; next += kBatchPeriod) {
            std::this_thread::sleep_until(next);
            const int sent = sendmmsg(socket_, batch.data(), kStopsPerBatch, 0);
            sent_ += std::max(sent, 0);
            drainReplies();
        }
        drainReplies();
    }
    void drainReplies() {
        std::array<char, 512> bytes{};
        while (recv(socket_, bytes.data(), bytes.size(), MSG_DONTWAIT) > 0) {
            ++answered_;
        }
    }

    int socket_;
    sockaddr_in target_;
    std::thread thread_;
    std::atomic<long long> sent_{0};
    std::atomic<long long> answered_{0};
};

// A stop peer: counts the stops it is forwarded, on a thread of its own.
class CountingPeer {
public:
    CountingPeer() : socket_(BoundSocket()) {
        timeval wake{0, 100000};
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
        thread_ = std::thread([this] { run(); });
    }
    CountingPeer(const CountingPeer&) = delete;
    CountingPeer& operator=(const CountingPeer&) = delete;
    ~CountingPeer() {
        done_ = true;
        thread_.join();
        close(socket_);
    }

    int port() const { return PortOf(socket_); }
    long long received() const { return received_; }

private:
    void run() {
        std::array<char, 512> bytes{};
        while (!done_) {
            if (recv(socket_, bytes.data(), bytes.size(), 0) > 0) {
                ++received_;
            }
        }
    }

    int socket_;
    std::atomic<bool> done_{false};
    std::atomic<long long> received_{0};
    std::thread thread_;
};

OscSettings ForwardingTo(int peerPort) {
    OscSettings settings;
    settings.stopPeers = "127.0.0.1:" + std::to_string(peerPort);
    return settings;
}

struct FloodFigures {
    std::vector<double> idleEscUs;
    std::vector<double> floodEscUs;
    double rssAtStart = 0.0;
    double rssPeak = 0.0;
    double rssAfter = 0.0;
    double longestPollGap = 0.0;
    int notAnswering = 0;
    long long sent = 0;
    long long answered = 0;
    long long forwarded = 0;
    std::size_t logLines = 0;
    double seconds = 0.0;
};

class StopFloodBench {
public:
    StopFloodBench()
        : units_(TenLoggedUnits(readings_), test_support::SimulatorClock::Wall),
          remote_(console_.context(), console_.supervisor(), console_.window().controlPage(),
                  console_.window().stepPage().sequencer(), console_.window().cueShow().player()),
          osc_(ForwardingTo(peer_.port()), remote_, console_.context().scheduler,
               OscRemote::Port::AnyFree),
          feeds_(console_.context(), console_.supervisor(), osc_) {
        escTold_ = console_.context().outcomes.listen([this](const CommandOutcome& outcome) {
            if (outcome.command == "Esc key") {
                noteEscRequests();
            }
        });
        unitEvents_ = console_.context().unitEvents.listen([this](const UnitEvent& event) {
            if (event.kind == UnitEvent::Kind::NotAnswering) {
                ++figures_.notAnswering;
            }
        });
        OperatorLog::Listener lines;
        lines.added = [this](const LogEntry&) { ++figures_.logLines; };
        log_ = console_.context().log.listen(std::move(lines));
        sampler_.setInterval(kSamplePeriod);
        QObject::connect(&sampler_, &QTimer::timeout, [this] { sample(); });
    }

    bool start() {
        console_.window().show();
        if (!osc_.listening()) {
            std::fprintf(stderr, "OSC does not listen\n");
            return false;
        }
        if (!units_.start() || !console_.openInTurn(kUnitCount, units_.server.port())) {
            return false;
        }
        console_.events().lasting(std::chrono::seconds(2));
        return true;
    }

    bool measureIdle() {
        for (int sample = 0; sample < kIdleEscSamples; ++sample) {
            console_.events().lasting(kPauseBetweenEscs);
            if (!timedEsc(figures_.idleEscUs)) {
                return false;
            }
        }
        return true;
    }

    bool measureFlood(std::chrono::seconds lasting) {
        StopFlood flood(osc_.port());
        figures_.rssAtStart = ResidentBytes();
        figures_.rssPeak = figures_.rssAtStart;
        figures_.logLines = 0;
        figures_.notAnswering = 0;
        const long long forwardedBefore = peer_.received();
        sampler_.start();
        const Clock::time_point began = Clock::now();
        flood.start(lasting);
        const Clock::time_point end = began + lasting;
        bool measured = true;
        while (measured && Clock::now() + std::chrono::seconds(1) < end) {
            console_.events().lasting(std::chrono::milliseconds(850));
            measured = timedEsc(figures_.floodEscUs);
        }
        flood.stop();
        figures_.seconds = Seconds(Clock::now() - began).count();
        console_.events().lasting(kAfterFlood);
        sampler_.stop();
        figures_.rssAfter = ResidentBytes();
        figures_.sent = flood.sent();
        figures_.answered = flood.answered();
        figures_.forwarded = peer_.received() - forwardedBefore;
        return measured;
    }

    const FloodFigures& figures() const { return figures_; }

private:
    // Posts Esc to the window's event queue and times it to every unit's read of what it wrote.
    bool timedEsc(std::vector<double>& samplesUs) {
        escRequests_.reset();
        const Clock::time_point pressed = Clock::now();
        QCoreApplication::postEvent(
            &console_.window(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(
            &console_.window(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        std::optional<Clock::time_point> read;
        const bool reached = console_.events().until([&] {
            read = escRequests_ ? readings_.allRead(*escRequests_) : std::nullopt;
            return read.has_value();
        });
        if (!reached) {
            std::fprintf(stderr, "the Esc key's stop did not reach every unit\n");
            return false;
        }
        samplesUs.push_back(Microseconds(*read - pressed).count());
        return true;
    }

    void noteEscRequests() {
        std::array<std::uint64_t, kUnitCount> numbers{};
        for (int unit = 0; unit < kUnitCount; ++unit) {
            numbers[unit] = console_.context().link(unit).lastRequestWritten();
        }
        escRequests_ = numbers;
    }

    void sample() {
        figures_.rssPeak = std::max(figures_.rssPeak, ResidentBytes());
        const Clock::time_point now = Clock::now();
        for (int unit = 0; unit < kUnitCount; ++unit) {
            const auto& answered = console_.context().unitTable.units[unit].lastPollReplyAt;
            if (answered) {
                figures_.longestPollGap =
                    std::max(figures_.longestPollGap, Seconds(now - *answered).count());
            }
        }
    }

    RequestReadings readings_;
    CountingPeer peer_;
    test_support::SimulatedUnits units_;
    ConsoleWindow console_;
    ConsoleRemote remote_;
    OscRemote osc_;
    RemoteFeeds feeds_;
    QTimer sampler_;
    FloodFigures figures_;
    std::optional<std::array<std::uint64_t, kUnitCount>> escRequests_;
    CommandOutcomes::Subscription escTold_;
    UnitEvents::Subscription unitEvents_;
    LogSubscription log_;
};

const char* const kMemoryName =
    "Stop flood: peak RSS over 100,000 /orvanta/stop a second ÷ RSS at the flood's start";
const char* const kEscName =
    "Stop flood: Esc key to every unit's read under 100,000 /orvanta/stop a second ÷ no flood";
const char* const kPollName =
    "Stop flood: longest time a unit went without a poll answer ÷ poll period and reply bound";

void PrintFigures(const FloodFigures& figures) {
    const double growthMiB = (figures.rssPeak - figures.rssAtStart) / kMiB;
    PrintFigure(
        {kMemoryName,
         FormatBounded("peak %.1f MiB, +%.1f MiB (%.1f MiB 2 s after); %lld stops sent "
                       "in %.0f s, %lld answered, %lld forwarded to the peer; %zu log "
                       "lines",
                       figures.rssPeak / kMiB, growthMiB, figures.rssAfter / kMiB, figures.sent,
                       figures.seconds, figures.answered, figures.forwarded, figures.logLines),
         FormatBounded("%.1f MiB at the flood's start", figures.rssAtStart / kMiB),
         figures.rssPeak / figures.rssAtStart, Goal{"growth ≤ 5 MB", growthMiB * kMiB <= 5e6}});
    const double idleUs = Median(figures.idleEscUs);
    const double floodUs = Median(figures.floodEscUs);
    const double escRatio = floodUs / idleUs;
    PrintFigure(
        {kEscName,
         FormatBounded("median %.0f µs over %zu presses", floodUs, figures.floodEscUs.size()),
         FormatBounded("median %.0f µs, no flood", idleUs), escRatio, AtMost(escRatio, 2.0)});
    const double pollRatio = figures.longestPollGap / kPollBound.count();
    Goal pollGoal = Below(pollRatio, 1.0);
    pollGoal.text += ", no \"Not answering\"";
    pollGoal.met = pollGoal.met && figures.notAnswering == 0;
    PrintFigure({kPollName,
                 FormatBounded("%.2f s; \"Not answering\" raised %d times", figures.longestPollGap,
                               figures.notAnswering),
                 FormatBounded("%.1f s", kPollBound.count()), pollRatio, pollGoal});
}

}  // namespace

}  // namespace orvanta::bench

int main(int argc, char** argv) {
    using namespace orvanta::bench;
    const int seconds = CountArgument(argc, argv, kDefaultSeconds);
    const OffscreenApplication application(argv);
    StopFloodBench bench;
    const bool measured =
        bench.start() && bench.measureIdle() && bench.measureFlood(std::chrono::seconds(seconds));
    if (!measured) {
        for (const char* name : {kMemoryName, kEscName, kPollName}) {
            PrintUnmeasured(name, "the console did not open its units or a stop went unread");
        }
        return 1;
    }
    PrintFigures(bench.figures());
    std::fprintf(stderr, "Esc no flood %.0f µs, under the flood %.0f µs; RSS %.1f -> %.1f MiB\n",
                 Median(bench.figures().idleEscUs), Median(bench.figures().floodEscUs),
                 bench.figures().rssAtStart / kMiB, bench.figures().rssPeak / kMiB);
    return 0;
}

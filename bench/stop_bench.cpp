// Figure 3: how long a stop takes to reach ten units, and that a slow unit costs it nothing.
// The console's window, in this process, has ten units of the simulator open and polls them
// on its own timer. Each stop is the Esc key sent to the window; it is timed from just before
// the key event to the moment the simulator has read the Stop frame of the tenth unit (its
// command log, on the simulator's thread, notes when each unit read one). Six kinds of stop
// take turns:
// - healthy: every unit answers at once;
// - slow: unit 5 answers every command 0.8 s late, and has a poll waiting for its answer when
//   the key is pressed;
// - raw: a plain client writes one Stop frame to each of ten further simulated units with
//   blocking send() calls: the least the same work can cost;
// - OSC: a control surface in this process sends /orvanta/stop to the console's OSC port on
//   loopback, wired as the application wires it; timed from just before the datagram is sent;
// - OSC over TCP: the same over a TCP connection to that port number (`*OscTcp`), the message
//   framed with SLIP; timed from just before its bytes are written;
// - pad: the stop button of a game controller (SDL's virtual joystick, in this process) pressed
//   just before the console's read of the controllers that finds it (a read comes every 20 ms).
//
// Usage: orvanta-bench-stop [ROUNDS]   (default 8; each round takes three stops of each kind)

#include <SDL2/SDL.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "bench/console_window.h"
#include "bench/figure_table.h"
#include "bench/raw_frame_io.h"
#include "bench/raw_units.h"
#include "osc/osc_control.h"
#include "osc/osc_remote.h"
#include "osc/osc_server.h"
#include "osc/osc_stream.h"
#include "pad/sdl_pads.h"
#include "remote/console_remote.h"
#include "remote/remote_feeds.h"
#include "tests/support/simulated_units.h"

namespace orvanta::bench {

namespace {

using Clock = std::chrono::steady_clock;
using Microseconds = std::chrono::duration<double, std::micro>;

constexpr int kSlowUnit = 4;
constexpr std::chrono::milliseconds kSlowReplyDelay{800};
// The console's units are the simulator's units 0..9, the raw client's its units 10..19.
constexpr int kRawFirstUnit = kUnitCount;
constexpr int kStopsPerKindAndRound = 3;
constexpr int kDefaultRounds = 8;
// Between two stops, so that the replies of the last one are in and a poll may come and go.
constexpr std::chrono::milliseconds kPauseBetweenStops{150};

// When each of ten units read its latest Stop frame, as the simulator's command log tells it.
class StopReadings {
public:
    // Forgets earlier readings and waits for a Stop to each of units first..first+9.
    void expect(int firstUnit) {
        std::lock_guard lock(mutex_);
        firstUnit_ = firstUnit;
        read_.fill(false);
        readCount_ = 0;
    }

    // The simulator's command log: "unit 3 (1,0) Stop value 0 -> ..." (units from 1).
    void log(const std::string& line) {
        const Clock::time_point now = Clock::now();
        if (line.find(" (1,0) ") == std::string::npos) {
            return;
        }
        const int unit = std::atoi(line.c_str() + std::string_view("unit ").size()) - 1;
        std::lock_guard lock(mutex_);
        const int index = unit - firstUnit_;
        if (index < 0 || index >= kUnitCount || read_[index]) {
            return;
        }
        read_[index] = true;
        lastRead_ = now;
        if (++readCount_ == kUnitCount) {
            allRead_.notify_all();
        }
    }

    bool allRead() {
        std::lock_guard lock(mutex_);
        return readCount_ == kUnitCount;
    }
    // Waits on this thread; false when the bound passed first.
    bool waitForAll() {
        std::unique_lock lock(mutex_);
        return allRead_.wait_for(lock, test_support::kEventLoopBound,
                                 [this] { return readCount_ == kUnitCount; });
    }
    Clock::time_point lastRead() {
        std::lock_guard lock(mutex_);
        return lastRead_;
    }

private:
    std::mutex mutex_;
    std::condition_variable allRead_;
    int firstUnit_ = 0;
    std::array<bool, kUnitCount> read_{};
    int readCount_ = 0;
    Clock::time_point lastRead_;
};

sim::SimConfig TwentyLoggedUnits(StopReadings& readings) {
    sim::SimConfig config;
    config.units = 2 * kUnitCount;
    config.commandLog = [&readings](const std::string& line) { readings.log(line); };
    return config;
}

struct Samples {
    std::vector<double> healthyUs;
    std::vector<double> slowUs;
    std::vector<double> rawUs;
    std::vector<double> oscUs;
    std::vector<double> padUs;
    std::vector<double> oscTcpUs;
};

// A control surface that sends and drops whatever it is answered.
class OscSurface final : private OscServerHandler {
public:
    void stop(int port) { server_.send({"127.0.0.1", port}, "/orvanta/stop", OscMessage()); }
    void dropAnswers() { server_.receiveWaiting(OscControl::kDatagramsPerTurn); }

private:
    void message(const OscIncoming&) override {}
    void malformed(std::string_view) override {}

    OscServer server_{0, *this};
};

// A control surface on a TCP connection of its own, writing SLIP-framed stops with blocking
// send() calls and dropping whatever it is answered.
class OscTcpSurface {
public:
    OscTcpSurface() = default;
    OscTcpSurface(const OscTcpSurface&) = delete;
    OscTcpSurface& operator=(const OscTcpSurface&) = delete;
    ~OscTcpSurface() {
        if (socket_ >= 0) {
            ::close(socket_);
        }
    }

    // Loopback: the system completes the connection before the console accepts it.
    bool connect(int port) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return socket_ >= 0 &&
               ::connect(socket_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    bool stop() {
        return ::send(socket_, stop_.data(), stop_.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(stop_.size());
    }
    void dropAnswers() {
        std::array<char, 4096> answers{};
        while (::recv(socket_, answers.data(), answers.size(), MSG_DONTWAIT) > 0) {
        }
    }

private:
    int socket_ = -1;
    std::vector<std::byte> stop_ = Framed(OscMessage().bytes("/orvanta/stop"), OscFraming::Slip);
};

OscSettings OverTcp() {
    OscSettings settings;
    settings.tcp = true;
    return settings;
}

class StopBench {
public:
    StopBench()
        : units_(TwentyLoggedUnits(readings_), test_support::SimulatorClock::Wall),
          remote_(console_.context(), console_.supervisor(), console_.window().controlPage(),
                  console_.window().stepPage().sequencer(), console_.window().cueShow().player()),
          osc_(OverTcp(), remote_, console_.context().scheduler, OscRemote::Port::AnyFree),
          feeds_(console_.context(), console_.supervisor(), osc_) {}

    bool start() {
        console_.window().show();
        if (!osc_.listening() || !tcpSurface_.connect(osc_.port())) {
            std::fprintf(stderr, "OSC does not listen over UDP and TCP\n");
            return false;
        }
        if (!units_.start() || !console_.openInTurn(kUnitCount, units_.server.port())) {
            return false;
        }
        RawUnits::Ports ports;
        ports.fill(units_.server.port());
        raw_.emplace(ports);
        return raw_->connected() && plugInPad();
    }

    bool round(Samples& samples) {
        for (int stop = 0; stop < kStopsPerKindAndRound; ++stop) {
            if (!consoleStop(samples.healthyUs) || !oscStop(samples.oscUs) ||
                !oscTcpStop(samples.oscTcpUs) || !padStop(samples.padUs) ||
                !rawStop(samples.rawUs)) {
                return false;
            }
        }
        makeSlow();
        for (int stop = 0; stop < kStopsPerKindAndRound; ++stop) {
            if (!slowStop(samples.slowUs) || !rawStop(samples.rawUs)) {
                return false;
            }
        }
        return makeHealthy();
    }

private:
    bool consoleStop(std::vector<double>& samplesUs) {
        return timedStop(samplesUs, [this] { console_.pressStopKey(); });
    }

    bool oscStop(std::vector<double>& samplesUs) {
        const bool stopped = timedStop(samplesUs, [this] { surface_.stop(osc_.port()); });
        surface_.dropAnswers();
        return stopped;
    }

    // A game controller of SDL's virtual joystick driver, found by the console's next read.
    bool plugInPad() {
        SdlPads* pads = console_.window().pads();
        SDL_VirtualJoystickDesc description{};
        description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        description.naxes = SDL_CONTROLLER_AXIS_MAX;
        description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        description.name = "Bench Pad";
        const int device = pads != nullptr ? SDL_JoystickAttachVirtualEx(&description) : -1;
        pad_ = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
        if (pad_ == nullptr ||
            !console_.events().until([pads] { return pads->controllersOpen() != 0; })) {
            std::fprintf(stderr, "no game controller could be plugged in\n");
            return false;
        }
        return true;
    }

    // The press and the read that finds it; the release is read before the next stop.
    bool padStop(std::vector<double>& samplesUs) {
        SdlPads& pads = *console_.window().pads();
        const bool stopped = timedStop(samplesUs, [this, &pads] {
            SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_B, 1);
            pads.onTimer(kPadReadTimerId);
        });
        SDL_JoystickSetVirtualButton(pad_, SDL_CONTROLLER_BUTTON_B, 0);
        pads.onTimer(kPadReadTimerId);
        return stopped;
    }

    bool oscTcpStop(std::vector<double>& samplesUs) {
        bool written = false;
        const bool stopped =
            timedStop(samplesUs, [this, &written] { written = tcpSurface_.stop(); });
        tcpSurface_.dropAnswers();
        return written && stopped;
    }

    // Times a stop from just before `press` to the tenth unit's read of it.
    template <typename Press>
    bool timedStop(std::vector<double>& samplesUs, Press press) {
        console_.events().lasting(kPauseBetweenStops);
        readings_.expect(0);
        const Clock::time_point pressed = Clock::now();
        press();
        if (!console_.events().until([this] { return readings_.allRead(); })) {
            std::fprintf(stderr, "a unit did not read the console's Stop\n");
            return false;
        }
        samplesUs.push_back(Microseconds(readings_.lastRead() - pressed).count());
        return true;
    }

    // A stop while the slow unit has a poll waiting for its late answer, once it has answered
    // the last stop: a stop pressed while its Stop is still awaited joins that Stop, and writes
    // it none to read.
    bool slowStop(std::vector<double>& samplesUs) {
        const ConsoleContext& context = console_.context();
        const bool slowUnitBusy = console_.events().until([&] {
            return !context.orders.owedStop(kSlowUnit) &&
                   context.link(kSlowUnit).waitingRequests() != 0;
        });
        return slowUnitBusy && consoleStop(samplesUs);
    }

    bool rawStop(std::vector<double>& samplesUs) {
        console_.events().lasting(kPauseBetweenStops);
        readings_.expect(kRawFirstUnit);
        const FrameBytes stop = ActionRequest(protocol::command_code::kStop);
        const Clock::time_point sent = Clock::now();
        if (!raw_->sendToEach(stop) || !readings_.waitForAll() || !raw_->receiveFromEach()) {
            std::fprintf(stderr, "a unit did not read the raw client's Stop\n");
            return false;
        }
        samplesUs.push_back(Microseconds(readings_.lastRead() - sent).count());
        return true;
    }

    // The slow unit's answers start to come late; polls meet that before the first stop.
    void makeSlow() {
        sim::FaultPlan slow;
        slow.replyDelay = kSlowReplyDelay;
        units_.server.setUnitFaults(kSlowUnit, slow);
        console_.events().lasting(kSlowReplyDelay);
    }

    // Answers at once again, once its late answers are all in.
    bool makeHealthy() {
        units_.server.setUnitFaults(kSlowUnit, std::nullopt);
        return console_.events().until(
            [this] { return console_.context().link(kSlowUnit).waitingRequests() == 0; });
    }

    StopReadings readings_;
    test_support::SimulatedUnits units_;
    ConsoleWindow console_;
    ConsoleRemote remote_;
    OscRemote osc_;
    RemoteFeeds feeds_;
    OscSurface surface_;
    OscTcpSurface tcpSurface_;
    std::optional<RawUnits> raw_;
    SDL_Joystick* pad_ = nullptr;
};

const char* const kSlowName =
    "Stop, key to the tenth unit's read, with one unit answering 0.8 s late ÷ all units healthy";
const char* const kHealthyName =
    "Stop, key to the tenth unit's read, all units healthy ÷ a raw client writing ten Stop frames";
const char* const kOscName =
    "Stop, OSC /orvanta/stop sent to the tenth unit's read ÷ the Esc key doing the same";
const char* const kPadName =
    "Stop, game controller's stop button read to the tenth unit's read ÷ the Esc key doing the "
    "same";
const char* const kOscTcpName =
    "Stop, OSC /orvanta/stop over TCP (SLIP) sent to the tenth unit's read ÷ the Esc key doing "
    "the same";

void PrintFigures(const Samples& samples) {
    const double healthyUs = Median(samples.healthyUs);
    const double slowUs = Median(samples.slowUs);
    const double rawUs = Median(samples.rawUs);
    const double slowRatio = slowUs / healthyUs;
    PrintFigure({kSlowName, FormatBounded("median %.0f µs with unit 5 late", slowUs),
                 FormatBounded("median %.0f µs, all healthy", healthyUs), slowRatio,
                 AtMost(slowRatio, 1.2)});
    const double healthyRatio = healthyUs / rawUs;
    PrintFigure({kHealthyName, FormatBounded("median %.0f µs", healthyUs),
                 FormatBounded("median %.0f µs (ten blocking send() calls, same simulator)", rawUs),
                 healthyRatio, AtMost(healthyRatio, 2.0)});
    const double oscUs = Median(samples.oscUs);
    const double oscRatio = oscUs / healthyUs;
    PrintFigure(
        {kOscName, FormatBounded("median %.0f µs (loopback UDP into the event loop)", oscUs),
         FormatBounded("median %.0f µs, Esc key", healthyUs), oscRatio, AtMost(oscRatio, 1.5)});
    const double oscTcpUs = Median(samples.oscTcpUs);
    const double oscTcpRatio = oscTcpUs / healthyUs;
    PrintFigure({kOscTcpName,
                 FormatBounded("median %.0f µs (loopback TCP into the event loop)", oscTcpUs),
                 FormatBounded("median %.0f µs, Esc key", healthyUs), oscTcpRatio,
                 AtMost(oscTcpRatio, 1.5)});
    const double padUs = Median(samples.padUs);
    const double padRatio = padUs / healthyUs;
    PrintFigure({kPadName,
                 FormatBounded("median %.0f µs (SDL's read of the press included; reads come "
                               "every 20 ms)",
                               padUs),
                 FormatBounded("median %.0f µs, Esc key", healthyUs), padRatio,
                 AtMost(padRatio, 1.5)});
}

}  // namespace

}  // namespace orvanta::bench

int main(int argc, char** argv) {
    using namespace orvanta::bench;
    const int rounds = CountArgument(argc, argv, kDefaultRounds);
    const OffscreenApplication application(argv);
    StopBench bench;
    Samples samples;
    bool measured = bench.start();
    for (int round = 1; measured && round <= rounds; ++round) {
        measured = bench.round(samples);
        std::fprintf(
            stderr,
            "round %d: healthy %.0f µs, slow %.0f µs, raw %.0f µs, OSC %.0f µs, OSC over TCP %.0f "
            "µs, pad %.0f µs (medians so far)\n",
            round, Median(samples.healthyUs), Median(samples.slowUs), Median(samples.rawUs),
            Median(samples.oscUs), Median(samples.oscTcpUs), Median(samples.padUs));
    }
    if (!measured) {
        PrintUnmeasured(kSlowName, "the stops did not all reach the simulated units");
        PrintUnmeasured(kHealthyName, "the stops did not all reach the simulated units");
        PrintUnmeasured(kOscName, "the stops did not all reach the simulated units");
        PrintUnmeasured(kOscTcpName, "the stops did not all reach the simulated units");
        PrintUnmeasured(kPadName, "the stops did not all reach the simulated units");
        return 1;
    }
    PrintFigures(samples);
    return 0;
}

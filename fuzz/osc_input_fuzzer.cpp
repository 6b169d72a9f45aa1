// Plays a fuzz input as what reaches the console over OSC, with the console's own operations
// behind it (ConsoleRemote over the Control page, the step run and the stop path, and
// RemoteFeeds) on the fake unit network. The first byte arms remote motion (bit 0), makes
// the units hold their replies until the input releases them (bit 1) and turns OSC over TCP on,
// stops to the peer going over it (bit 2); then, step by step, the
// input chooses a datagram of any bytes from an allowed sender or from one that is not, a status
// poll pass (with the units' states and frames it says, connecting units not yet connected), a
// unit closing its connection, the Esc key, the units' held replies released, time passing on
// the console's clock, arming or disarming, bytes on one of three TCP connections (opened at
// their first bytes) or a connection's end, and the echo of a token the console sent (the
// tokens are numbered, so an input can name them too). Every datagram and every packet of a
// stream goes through liblo's reading exactly as one from the socket; patterns, bundles and
// messages without type tags come from the input's bytes.
//
// Properties: nothing from a sender not allowed reaches the console, and no command that moves a
// unit does unless motion is armed; every unit the console is asked about is 0..9 and every
// frame finite; the log takes at most a few of OSC's lines a minute whatever arrives (a
// forwarded stop is the console's own event and not counted); a unit is sent nothing but Stop
// (and the polls) while motion was never armed; every command is answered exactly once, at the
// latest when the console goes; answers given after OSC has gone are dropped; every write on a
// TCP connection is whole packets in the stream's framing.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "fuzz/byte_source.h"
#include "fuzz/fuzz_require.h"
#include "osc/osc_address.h"
#include "osc/osc_control.h"
#include "osc/osc_stream.h"
#include "osc/remote_console.h"
#include "pages/step/step_page.h"
#include "remote/console_remote.h"
#include "remote/remote_feeds.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"

namespace orvanta::fuzz {
namespace {

constexpr int kMaxSteps = 64;
constexpr std::size_t kMaxDatagram = 4096;
// Above what the log rate limits let through in a minute of the clock: one line per kind, of
// which there are ten here (nine kinds of mistake and one peer a send may fail to).
constexpr int kMaxLogLinesPerMinute = 16;
constexpr std::chrono::minutes kMinute{1};

// Replies go to the discard port of loopback, where nothing listens.
const OscEndpoint kAllowedSender{"127.0.0.1", 9};
const OscEndpoint kOtherSender{"10.0.0.9", 9};

enum Step : std::uint8_t {
    AllowedDatagram,
    OtherDatagram,
    UnitsPolled,
    UnitLost,
    EscKey,
    ReleaseReplies,
    TimePasses,
    ToggleArmed,
    StreamBytes,
    StreamClosed,
    EchoToken,
    kStepCount
};

constexpr int kStreams = 3;

// The console: its pages' operations on the fake unit network, its clock moved by the input.
struct Console {
    test_support::FakeUnitNetwork network;
    test_support::ConsoleHarness harness{network};
    test_support::ManualTimerService stepTimers;
    ControlPage control{harness.context, harness.supervisor};
    StepPage stepPage{harness.context, harness.supervisor, stepTimers};
    CuePlayer cues{harness.context, harness.supervisor};
    ConsoleRemote remote{harness.context, harness.supervisor, control, stepPage.sequencer(), cues};
    bool holdReplies = false;
    bool everArmed = false;

    // Connects units 0..count-1 not yet connected, gives each the state and frame of the input,
    // then polls them.
    void poll(ByteSource& input) {
        const int count = input.byte() % (kOscLastUnit + 1);
        for (int unit = 0; unit < count; ++unit) {
            const std::int16_t runState = static_cast<std::int16_t>(input.byte() % 12);
            const float frame = input.f32();
            if (!network.holdsConnectionTo(unit) && !harness.context.unitTable.isConnected(unit)) {
                network.attach(harness.context, unit, runState, frame);
                network.unit(unit).holdReplies = holdReplies;
            }
            network.unit(unit).runState = runState;
            network.unit(unit).frame = frame;
        }
        harness.supervisor.onTimer(kStatusPollTimerId);
    }
    void releaseReplies() {
        for (int unit = 0; unit < kUnitCount; ++unit) {
            if (network.holdsConnectionTo(unit)) {
                network.releaseReplies(unit);
            }
        }
    }
    void toggleArmed() {
        remote.setRemoteMotionArmed(!remote.remoteMotionArmed());
        everArmed = everArmed || remote.remoteMotionArmed();
    }
    // While motion was never armed, every command a unit was sent is a stop or a poll.
    void verifyNothingMoved() const {
        if (everArmed) {
            return;
        }
        for (const std::string& line : network.log()) {
            Require(line.ends_with(":Stop"), "units are sent only stops while never armed");
        }
    }
};

// What OSC asks of the console, checked, then handed to the console's own RemoteConsole.
class CheckedConsole final : public RemoteConsole {
public:
    CheckedConsole(RemoteConsole& console, const Scheduler& clock)
        : console_(console), clock_(clock) {}

    void command(std::optional<int> unit, RemoteAction action, float frame,
                 const std::string& source, RemoteAnswered answered) override {
        RequireAllowed(source);
        Require(remoteMotionArmed() || action == RemoteAction::Stop,
                "motion reaches the console only armed");
        Require(!unit || (*unit >= 0 && *unit < kOscLastUnit), "a command names a unit 0..9");
        Require(std::isfinite(frame), "a goto frame is finite");
        console_.command(unit, action, frame, source, counted(std::move(answered)));
    }
    void step(RemoteStepAction action, const std::string& source,
              RemoteAnswered answered) override {
        RequireAllowed(source);
        Require(remoteMotionArmed() || action == RemoteStepAction::Stop,
                "a step run moves only armed");
        console_.step(action, source, counted(std::move(answered)));
    }
    void cue(RemoteCueAction action, const std::optional<std::string>& number,
             const std::string& source, RemoteAnswered answered) override {
        RequireAllowed(source);
        Require(remoteMotionArmed(), "a cue moves only armed");
        Require(number || action == RemoteCueAction::Go, "a cue Load names its cue");
        console_.cue(action, number, source, counted(std::move(answered)));
    }
    std::vector<RemoteCue> cues() const override { return console_.cues(); }
    RemoteAnswer stopEverything(const std::string& source) override {
        RequireAllowed(source);
        return console_.stopEverything(source);
    }
    std::vector<RemoteUnitReport> connectedUnits() const override {
        return console_.connectedUnits();
    }
    RemoteUnitReport unitReport(int unit) const override {
        Require(unit >= 0 && unit < kOscLastUnit, "a status names a unit 0..9");
        return console_.unitReport(unit);
    }
    bool remoteMotionArmed() const override { return console_.remoteMotionArmed(); }
    RemoteState state() const override { return console_.state(); }
    // OSC's own lines, counted in minutes of the clock from the first line of each: a kind is
    // let through once in any minute.
    void log(const std::string& text) override {
        console_.log(text);
        if (text.starts_with("OSC: stop forwarded to ") || text.starts_with("OSC: stop to peer ")) {
            return;
        }
        if (clock_.now() - minuteStart_ >= kMinute) {
            minuteStart_ = clock_.now();
            linesThisMinute_ = 0;
        }
        Require(++linesThisMinute_ <= kMaxLogLinesPerMinute, "the log takes a few lines a minute");
    }
    void alarm(const std::string& text) override { console_.alarm(text); }
    // The lines OSC logs when it starts are not what arrived.
    void forgetLines() { linesThisMinute_ = 0; }

    // Once the console has gone: every command it was given has been answered, once.
    void verifyEveryCommandAnswered() const {
        Require(std::ranges::all_of(answers_, [](const auto& count) { return *count == 1; }),
                "every command is answered exactly once");
    }

private:
    static void RequireAllowed(const std::string& source) {
        Require(source.find(kOtherSender.host) == std::string::npos,
                "a sender not allowed reaches nothing");
    }

    RemoteAnswered counted(RemoteAnswered answered) {
        auto count = answers_.emplace_back(std::make_shared<int>(0));
        return [count, answered = std::move(answered)](RemoteAnswer answer) {
            Require(++*count == 1, "a command is answered once");
            answered(std::move(answer));
        };
    }

    RemoteConsole& console_;
    const Scheduler& clock_;
    Scheduler::Clock::time_point minuteStart_{};
    int linesThisMinute_ = 0;
    std::vector<std::shared_ptr<int>> answers_;
};

// The TCP side: connections from the allowed sender's host, each on a port of its own, and
// those OSC opens to its peers; every write is checked to be whole framed packets.
class CheckedStreams final : public OscStreamLinks {
public:
    CheckedStreams(OscControl& control, bool used) : control_(control), used_(used) {
        if (used_) {
            control_.useStreams(*this);
        }
    }

    int open(const OscEndpoint& /*peer*/) override { return nextPeer_++; }
    void write(int /*id*/, std::vector<std::byte> bytes) override {
        OscStreamReader reader;
        Require(!reader.read(bytes).empty() && !reader.broken(),
                "a stream write is framed packets");
    }
    void close(int id) override { open_.erase(id); }

    void bytes(ByteSource& input) {
        const int id = input.byte() % kStreams;
        const std::span<const std::uint8_t> bytes = input.take(input.u16() % kMaxDatagram);
        if (!used_) {
            return;
        }
        if (open_.insert(id).second) {
            control_.streamOpened(id, OscEndpoint{kAllowedSender.host, kFirstStreamPort + id});
        }
        control_.streamBytes(id, std::as_bytes(bytes));
    }
    void closed(ByteSource& input) {
        const int id = input.byte() % (kStreams + 1);
        if (!used_) {
            return;
        }
        open_.erase(id);
        control_.streamClosed(id, "the connection was closed");
    }

private:
    static constexpr int kFirstStreamPort = 40000;

    OscControl& control_;
    bool used_;
    std::set<int> open_;
    // Ids beyond the connections from outside.
    int nextPeer_ = kStreams;
};

// Tokens 1, 2, 3, ... as 16 hex digits: an input can echo them. EchoAToken echoes the latest,
// or one of the three before it.
std::uint64_t gTokens = 0;

void EchoAToken(OscControl& control, ByteSource& input) {
    const std::uint64_t token = input.byte() % 4;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(gTokens - token));
    std::vector<std::byte> packet = OscMessage().add(std::string(text)).bytes("/orvanta/confirm");
    control.feed(packet, kAllowedSender);
}

void Feed(OscControl& control, ByteSource& input, const OscEndpoint& sender) {
    const std::span<const std::uint8_t> bytes = input.take(input.u16() % kMaxDatagram);
    control.feed(std::as_bytes(bytes), sender);
}

void Play(ByteSource& input, Console& console, OscControl& control, CheckedStreams& streams) {
    for (int step = 0; step < kMaxSteps && !input.empty(); ++step) {
        switch (input.byte() % kStepCount) {
            case AllowedDatagram:
                Feed(control, input, kAllowedSender);
                break;
            case OtherDatagram:
                Feed(control, input, kOtherSender);
                break;
            case UnitsPolled:
                console.poll(input);
                break;
            case UnitLost:
                if (const int unit = input.byte() % kUnitCount;
                    console.network.holdsConnectionTo(unit)) {
                    console.network.closeByUnit(unit);
                }
                break;
            case EscKey:
                console.harness.supervisor.StopKeyPressed("Esc key");
                break;
            case ReleaseReplies:
                console.releaseReplies();
                break;
            case TimePasses:
                console.harness.clock.advance(std::chrono::milliseconds(input.u16() * 16));
                break;
            case ToggleArmed:
                console.toggleArmed();
                break;
            case StreamBytes:
                streams.bytes(input);
                break;
            case StreamClosed:
                streams.closed(input);
                break;
            case EchoToken:
                EchoAToken(control, input);
                break;
        }
    }
}

}  // namespace
}  // namespace orvanta::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvanta;
    fuzz::ByteSource input({data, size});
    const std::uint8_t flags = input.byte();
    auto console = std::make_unique<fuzz::Console>();
    console->holdReplies = (flags & 2) != 0;
    if ((flags & 1) != 0) {
        console->toggleArmed();
    }
    fuzz::CheckedConsole checked(console->remote, console->harness.clock);
    OscSettings settings;
    settings.stopPeers = "127.0.0.1:9";
    {
        fuzz::gTokens = 0;
        OscControl control(settings, 0, checked, console->harness.clock,
                           [] { return ++fuzz::gTokens; });
        fuzz::Require(control.listening(), "OSC listens on a free loopback port");
        fuzz::CheckedStreams streams(control, (flags & 4) != 0);
        const RemoteFeeds feeds(console->harness.context, console->harness.supervisor, control);
        checked.forgetLines();
        fuzz::Play(input, *console, control, streams);
    }
    console->verifyNothingMoved();
    // Answers that come after OSC has gone are dropped; the operations still waiting answer as
    // the console goes.
    console.reset();
    checked.verifyEveryCommandAnswered();
    return 0;
}

// Plays a fuzz input as what reaches the console over OSC. The first byte arms remote motion (bit
// 0) and makes the console keep its answers for later (bit 1); then, step by step, the input
// chooses a datagram of any bytes from an allowed sender or from one that is not, a status poll
// pass (with the units' states and frames it says), an alarm, a stop pressed on the console,
// the console's kept answers given (done or refused), time passing on the clock, and arming or
// disarming. Every datagram goes through liblo's reading exactly as one from the socket.
//
// Properties: nothing from a sender not allowed reaches the console, and no command that moves a
// unit does unless motion is armed; every unit the console is asked about is 0..9 and every
// frame finite; the log takes at most a few lines a minute whatever arrives (a forwarded stop
// is the console's own event and not counted); answers given after OSC has gone are dropped.

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/byte_source.h"
#include "fuzz/fuzz_require.h"
#include "osc/osc_address.h"
#include "osc/osc_control.h"
#include "osc/remote_console.h"
#include "tests/support/manual_scheduler.h"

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
    Alarm,
    StopPressed,
    GiveAnswers,
    TimePasses,
    ToggleArmed,
    kStepCount
};

class FuzzedConsole final : public RemoteConsole {
public:
    explicit FuzzedConsole(const Scheduler& clock) : clock_(clock) {}

    bool armed = false;
    bool holdAnswers = false;
    std::vector<RemoteUnitReport> units;
    std::vector<RemoteAnswered> held;

    void command(std::optional<int> unit, RemoteAction action, float frame,
                 const std::string& source, RemoteAnswered answered) override {
        RequireAllowed(source);
        Require(armed || action == RemoteAction::Stop, "motion reaches the console only armed");
        Require(!unit || (*unit >= 0 && *unit < kOscLastUnit), "a command names a unit 0..9");
        Require(std::isfinite(frame), "a goto frame is finite");
        answer(std::move(answered));
    }
    void step(RemoteStepAction action, const std::string& source,
              RemoteAnswered answered) override {
        RequireAllowed(source);
        Require(armed || action == RemoteStepAction::Stop, "a step run moves only armed");
        answer(std::move(answered));
    }
    RemoteAnswer stopEverything(const std::string& source) override {
        RequireAllowed(source);
        return {true, "All Stop"};
    }
    std::vector<RemoteUnitReport> connectedUnits() const override { return units; }
    RemoteUnitReport unitReport(int unit) const override {
        Require(unit >= 0 && unit < kOscLastUnit, "a status names a unit 0..9");
        return RemoteUnitReport{unit, "HHB State", 1, 0.0f, true};
    }
    bool remoteMotionArmed() const override { return armed; }
    // Counted in minutes of the clock from the first line of each: a kind is let through once
    // in any minute.
    void log(const std::string& text) override {
        if (text.starts_with("OSC: stop forwarded to ")) {
            return;
        }
        if (clock_.now() - minuteStart_ >= kMinute) {
            minuteStart_ = clock_.now();
            linesThisMinute_ = 0;
        }
        Require(++linesThisMinute_ <= kMaxLogLinesPerMinute, "the log takes a few lines a minute");
    }
    // The lines OSC logs when it starts are not what arrived.
    void forgetLines() { linesThisMinute_ = 0; }

    void giveHeld(bool done) {
        for (RemoteAnswered& answered : std::exchange(held, {})) {
            answered({done, "answered later"});
        }
    }

private:
    static void RequireAllowed(const std::string& source) {
        Require(source.find(kOtherSender.host) == std::string::npos,
                "a sender not allowed reaches nothing");
    }

    const Scheduler& clock_;
    Scheduler::Clock::time_point minuteStart_{};
    int linesThisMinute_ = 0;

    void answer(RemoteAnswered answered) {
        if (holdAnswers) {
            held.push_back(std::move(answered));
        } else {
            answered({true, "Done"});
        }
    }
};

// Up to ten units, each with a state and frame the input gives.
std::vector<RemoteUnitReport> UnitsFrom(ByteSource& input) {
    std::vector<RemoteUnitReport> units;
    const int count = input.byte() % (kOscLastUnit + 1);
    for (int unit = 0; unit < count; ++unit) {
        const int runState = input.byte() % 8;
        units.push_back({unit, "State " + std::to_string(runState), runState, input.f32(),
                         (runState & 1) != 0});
    }
    return units;
}

void Feed(OscControl& control, ByteSource& input, const OscEndpoint& sender) {
    const std::span<const std::uint8_t> bytes = input.take(input.u16() % kMaxDatagram);
    control.feed(std::as_bytes(bytes), sender);
}

void Play(ByteSource& input, FuzzedConsole& console, test_support::ManualScheduler& clock,
          OscControl& control) {
    for (int step = 0; step < kMaxSteps && !input.empty(); ++step) {
        switch (input.byte() % kStepCount) {
            case AllowedDatagram:
                Feed(control, input, kAllowedSender);
                break;
            case OtherDatagram:
                Feed(control, input, kOtherSender);
                break;
            case UnitsPolled:
                console.units = UnitsFrom(input);
                control.unitsPolled();
                break;
            case Alarm:
                control.alarm("Tarlo 1 lost");
                break;
            case StopPressed:
                control.stopPressed("Stop key", (input.byte() & 1) != 0);
                break;
            case GiveAnswers:
                console.giveHeld((input.byte() & 1) != 0);
                break;
            case TimePasses:
                clock.advance(std::chrono::milliseconds(input.u16() * 16));
                break;
            case ToggleArmed:
                console.armed = !console.armed;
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
    test_support::ManualScheduler clock;
    fuzz::FuzzedConsole console(clock);
    console.armed = (flags & 1) != 0;
    console.holdAnswers = (flags & 2) != 0;
    OscSettings settings;
    settings.stopPeers = "127.0.0.1:9";
    {
        OscControl control(settings, 0, console, clock);
        fuzz::Require(control.listening(), "OSC listens on a free loopback port");
        console.forgetLines();
        fuzz::Play(input, console, clock, control);
    }
    // Answers that come after OSC has gone are dropped.
    console.giveHeld(true);
    return 0;
}

// Seeded random interleavings of what operators do (open, disconnect, every all-unit and per-unit
// command, sync, step runs, jogs, every kind of stop, quitting) and of what units do (answer
// late or never, refuse, reset as they are opened or in the middle of a reply, refuse
// connections), on the fake unit network and a clock the test moves. After every step:
//
// - no command that orders a unit to do something reaches it after a stop was pressed for it and
//   before the operator's next press that commands it;
// - a unit that comes back (a new connection) while it is owed a stop gets Stop right after its
//   version request;
//
// and once every fault is over and the units are back, no unit the console holds is owed a stop.
// A sanitizer build also proves that no interleaving crashes the console or touches freed memory.
//
// ORVANTA_ORDER_SEEDS (default 300) sets how many seeds run, from ORVANTA_ORDER_FIRST_SEED
// (default 1) on, ORVANTA_ORDER_STEPS (default 160) how many steps each; ORVANTA_ORDER_SEED=N
// replays seed N alone. A failing seed prints itself.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "console/jog_repeat.h"
#include "pages/browse/browse_page.h"
#include "pages/browse/jog_control.h"
#include "pages/control/control_page.h"
#include "pages/step/step_page.h"
#include "tests/pages/step/recording_step_page_view.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"

namespace orvanta {
namespace {

using std::chrono::milliseconds;

constexpr int kUnits = 4;
constexpr std::uint16_t kFirstPort = 53025;

int EnvNumber(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text == nullptr ? fallback : std::atoi(text);
}

bool IsOrderToMove(const CommandFrame& frame) {
    const protocol::CommandCode code{frame.major, frame.minor};
    namespace command_code = protocol::command_code;
    return code == command_code::kForwardRun || code == command_code::kBackwardRun ||
           code == command_code::kGoto || code == command_code::kShoot ||
           code == command_code::kGotoFrame || code == command_code::kBrowseMode ||
           code == command_code::kBrowseSpeed || code == command_code::kExpose;
}

bool Is(const CommandFrame& frame, protocol::CommandCode code) {
    return protocol::CommandCode{frame.major, frame.minor} == code;
}

class SilentControlPageView : public ControlPageView {
public:
    void setGotoFrameText(std::string_view) override {}
};

// What the operator was promised, kept apart from the console: which units were stopped since
// the last press commanding them, and which are owed a stop.
struct PromiseBook {
    std::array<bool, kUnits> stoppedSincePress{};
    std::array<std::uint64_t, kUnits> stopPresses{};
    std::array<bool, kUnits> owed{};
    // Per unit, the stop press each Stop request the unit has taken answers (oldest first).
    std::array<std::deque<std::uint64_t>, kUnits> stopsTaken{};
    // Connections whose version request went out while their unit was owed a stop.
    std::map<int, int> owedAfterVersion;
    std::map<int, bool> connectionSeen;
};

class StopOrderWorld {
public:
    explicit StopOrderWorld(std::uint32_t seed) : random_(seed) {
        for (int unit = 0; unit < kUnits; ++unit) {
            net_.unitAtPort[static_cast<std::uint16_t>(kFirstPort + unit)] = unit;
            net_.unit(unit);
        }
        net_.responder = [this](int unit, const CommandFrame& request) {
            requestTaken(unit, request);
            return std::optional<CommandFrame>();
        };
        net_.replyDelivered = [this](int unit, const CommandFrame& reply) {
            replyDelivered(unit, reply);
        };
        control_.Initialise(controlView_);
        step_.InitialiseView(stepView_, 600);
        StepSettings& settings = step_.sequencer().settings();
        settings.moveStart = 0.0f;
        settings.moveEnd = 20.0f;
        settings.framesPerStep = 5.0f;
        settings.continuous = 1;
        settings.hasCamera[0] = 1;
        harness_.supervisor.Initialise();
    }

    void run(int steps) {
        for (step_number_ = 0; step_number_ < steps && violations.empty(); ++step_number_) {
            randomStep();
        }
        if (violations.empty()) {
            settle();
        }
    }

    std::vector<std::string> violations;
    std::deque<std::string> trail;

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    int anyUnit() { return pick(kUnits); }
    void note(std::string what) {
        trail.push_back(std::move(what));
        if (trail.size() > 30) {
            trail.pop_front();
        }
    }
    void violated(const std::string& what) {
        violations.push_back(FormatBounded("step %d: ", step_number_) + what);
    }

    // --- the console's side, as the units see it ---

    void requestTaken(int unit, const CommandFrame& request) {
        const int connection = net_.sent.back().connection;
        if (!book_.connectionSeen[connection]) {
            book_.connectionSeen[connection] = true;
            book_.stopsTaken[unit].clear();
            if (Is(request, protocol::command_code::kGetVersion) && book_.owed[unit]) {
                book_.owedAfterVersion[connection] = unit;
                return;
            }
        } else if (const auto owed = book_.owedAfterVersion.find(connection);
                   owed != book_.owedAfterVersion.end()) {
            book_.owedAfterVersion.erase(owed);
            if (!Is(request, protocol::command_code::kStop)) {
                violated(
                    FormatBounded("Tarlo %d came back owed a stop and was sent %s first", unit + 1,
                                  test_support::CommandName(request.major, request.minor).c_str()));
            }
        }
        if (Is(request, protocol::command_code::kStop)) {
            book_.stopsTaken[unit].push_back(book_.stopPresses[unit]);
        }
        if (IsOrderToMove(request) && book_.stoppedSincePress[unit]) {
            violated(
                FormatBounded("Tarlo %d was sent %s after a stop and before a new press", unit + 1,
                              test_support::CommandName(request.major, request.minor).c_str()));
        }
    }

    void replyDelivered(int unit, const CommandFrame& reply) {
        if (!Is(reply, protocol::command_code::kStop) || book_.stopsTaken[unit].empty()) {
            return;
        }
        const std::uint64_t answered = book_.stopsTaken[unit].front();
        book_.stopsTaken[unit].pop_front();
        if (answered == book_.stopPresses[unit]) {
            book_.owed[unit] = false;
        }
    }

    // --- what the operator does ---

    void pressed(const std::vector<int>& commanded) {
        for (int unit : commanded) {
            book_.stoppedSincePress[static_cast<std::size_t>(unit)] = false;
        }
    }
    std::vector<int> everyUnit() const { return {0, 1, 2, 3}; }

    void stopPressed(const std::vector<int>& addressed) {
        for (int unit : addressed) {
            if (unit < kUnits) {
                book_.stoppedSincePress[unit] = true;
                book_.owed[unit] = true;
                ++book_.stopPresses[unit];
            }
        }
    }
    std::vector<int> addressedNow() const {
        return harness_.context.orders.addressed(harness_.context.unitTable);
    }

    void randomStep() {
        switch (pick(6)) {
            case 0:
            case 1:
                operatorPresses();
                break;
            case 2:
                operatorStops();
                break;
            case 3:
                unitsMisbehave();
                break;
            default:
                timePasses(milliseconds(pick(1500)));
                break;
        }
        if (pick(4) == 0) {
            unitChangesState();
        }
    }

    void operatorPresses() {
        const int unit = anyUnit();
        const std::vector<std::pair<const char*, std::function<void()>>> presses = {
            {"Open", [&] { open(unit); }},
            {"Disconnect", [&] { disconnect(unit); }},
            {"Forward Run All", [&] { all([&] { control_.ForwardRunAll(); }); }},
            {"Shoot All", [&] { all([&] { control_.ShootAll(); }); }},
            {"Goto All", [&] { all([&] { control_.GotoAll(); }); }},
            {"Goto Frame", [&] { all([&] { control_.LoadGotoTargetAll(); }); }},
            {"Browse", [&] { all([&] { browse_.BrowseAll(); }); }},
            {"Forward Run", [&] { one(unit, [&] { control_.ForwardRunUnit(unit); }); }},
            {"Goto", [&] { one(unit, [&] { control_.GotoUnit(unit); }); }},
            {"Shoot", [&] { one(unit, [&] { control_.ShootUnit(unit); }); }},
            {"Sync",
             [&] {
                 all([&] {
                     browse_.sync().setMasterUnit(unit);
                     browse_.sync().Sync();
                 });
             }},
            {"Sync Browse", [&] { all([&] { browse_.sync().SyncBrowse(); }); }},
            {"Execute", [&] { all([&] { step_.sequencer().StartStepping(); }); }},
            {"Resume", [&] { all([&] { step_.sequencer().ResumeStepping(); }); }},
            {"Forward Step", [&] { all([&] { step_.sequencer().ForwardStep(); }); }},
            {"jog all", [&] { all([&] { jogAll_.Press(); }); }},
            {"jog one", [&] { one(1, [&] { jogUnit1_.Press(); }); }},
            {"jog released",
             [&] {
                 jogAll_.Release();
                 jogUnit1_.Release();
             }},
            {"speed key", [&] { harness_.supervisor.StepSpeed(pick(2) == 0 ? 1 : -1); }},
            {"close boxes", [&] { harness_.reporter.closeBoxes(); }},
            {"hold boxes", [&] { harness_.reporter.holdBoxes = !harness_.reporter.holdBoxes; }},
        };
        const auto& press =
            presses[static_cast<std::size_t>(pick(static_cast<int>(presses.size())))];
        note(FormatBounded("%s (unit %d)", press.first, unit + 1));
        press.second();
    }
    void all(const std::function<void()>& press) {
        pressed(everyUnit());
        press();
    }
    void one(int unit, const std::function<void()>& press) {
        pressed({unit});
        press();
    }
    void open(int unit) {
        UnitDestination destination;
        destination.address = kLocalAddress;
        destination.port = static_cast<std::uint16_t>(kFirstPort + unit);
        harness_.supervisor.Open(unit, destination);
    }
    void disconnect(int unit) {
        harness_.supervisor.DisconnectUnit(unit);
        book_.owed[unit] = false;
    }

    void operatorStops() {
        const int unit = anyUnit();
        const std::vector<std::pair<const char*, std::function<void()>>> stops = {
            {"Esc", [&] { harness_.supervisor.StopKeyPressed("Esc key"); }},
            {"Stop All", [&] { control_.AllStop(); }},
            {"Step page Stop", [&] { step_.sequencer().StopStepping(); }},
            {"STOP", [&] { browse_.sync().StopAll(); }},
            {"Quit", [&] { harness_.supervisor.StopEverything("Quit"); }},
        };
        if (pick(3) == 0) {
            note(FormatBounded("Stop unit %d", unit + 1));
            const std::vector<int> addressed = addressedNow();
            if (std::find(addressed.begin(), addressed.end(), unit) != addressed.end()) {
                stopPressed({unit});
            }
            control_.StopUnit(unit);
            return;
        }
        const auto& stop = stops[static_cast<std::size_t>(pick(static_cast<int>(stops.size())))];
        note(stop.first);
        stopPressed(addressedNow());
        stop.second();
    }

    void unitsMisbehave() {
        const int unit = anyUnit();
        test_support::FakeUnitNetwork::FakeUnit& fake = net_.unit(unit);
        switch (pick(9)) {
            case 0:
                note(FormatBounded("Tarlo %d slow", unit + 1));
                fake.holdReplies = true;
                break;
            case 1:
                note(FormatBounded("Tarlo %d answers %d", unit + 1, 1));
                fake.holdReplies = false;
                net_.releaseReplies(unit, static_cast<std::size_t>(1 + pick(3)));
                break;
            case 2:
                note(FormatBounded("Tarlo %d resets at its next request", unit + 1));
                fake.broken = !fake.broken;
                break;
            case 3:
                note(FormatBounded("Tarlo %d resets mid-reply", unit + 1));
                fake.resetMidReply = true;
                break;
            case 4:
                note(FormatBounded("Tarlo %d closes", unit + 1));
                net_.closeByUnit(unit);
                break;
            case 5: {
                note(FormatBounded("Tarlo %d refuses", unit + 1));
                const std::pair<int, int> commands[] = {{1, 2}, {1, 1}, {1, 5}, {2, 0}, {1, 9}};
                const auto command = commands[pick(5)];
                if (fake.errors.count(command) != 0) {
                    fake.errors.erase(command);
                } else {
                    fake.errors[command] = 3;
                }
                break;
            }
            case 6:
                note(FormatBounded("Tarlo %d refuses connections", unit + 1));
                fake.refuseConnects = !fake.refuseConnects;
                break;
            case 7:
                note("connects held");
                net_.holdConnects = true;
                break;
            default:
                note("connects made");
                net_.holdConnects = false;
                net_.finishHeldConnects();
                break;
        }
    }

    void unitChangesState() {
        const std::int16_t states[] = {0,
                                       1,
                                       run_state::kGotoReady,
                                       run_state::kShootReady,
                                       run_state::kGoingTo,
                                       run_state::kRunning,
                                       run_state::kStopping,
                                       run_state::kBrowsing};
        const int unit = anyUnit();
        net_.unit(unit).runState = states[pick(static_cast<int>(std::size(states)))];
        net_.unit(unit).frame = static_cast<float>(pick(4) * 5);
    }

    // Every timer that runs fires in its turn while the clock moves on.
    void timePasses(milliseconds span) {
        note(FormatBounded("%lld ms pass", static_cast<long long>(span.count())));
        constexpr milliseconds kTick{25};
        for (milliseconds passed{0}; passed < span; passed += kTick) {
            harness_.clock.advance(kTick);
            elapsed_ += kTick;
            fireDue(harness_.mainTimers, kStatusPollTimerId,
                    [&] { harness_.supervisor.onTimer(kStatusPollTimerId); });
            fireDue(harness_.mainTimers, kJogRepeatTimerId,
                    [&] { harness_.supervisor.onTimer(kJogRepeatTimerId); });
            fireDue(stepTimers_, kStepTimerId, [&] { step_.sequencer().onTimer(kStepTimerId); });
            for (int timerId : {kSyncTimerId, kFollowTimerId}) {
                fireDue(browseTimers_, timerId, [&] { browse_.sync().onTimer(timerId); });
            }
        }
    }
    void fireDue(const test_support::ManualTimerService& timers, int timerId,
                 const std::function<void()>& fire) {
        const int period = timers.periodOf(timerId);
        if (period > 0 && elapsed_.count() % period == 0) {
            fire();
        }
    }

    // Every fault ends and the clock runs on until lost units are back.
    void settle() {
        note("every fault over");
        harness_.reporter.holdBoxes = false;
        harness_.reporter.closeBoxes();
        net_.holdConnects = false;
        net_.finishHeldConnects();
        for (int unit = 0; unit < kUnits; ++unit) {
            test_support::FakeUnitNetwork::FakeUnit& fake = net_.unit(unit);
            fake.broken = false;
            fake.resetMidReply = false;
            fake.holdReplies = false;
            fake.refuseConnects = false;
            net_.releaseReplies(unit);
        }
        timePasses(milliseconds(70000));
        for (int unit = 0; unit < kUnits && violations.empty(); ++unit) {
            if (harness_.context.isReachable(unit) && book_.owed[unit]) {
                violated(
                    FormatBounded("Tarlo %d is back and never got the stop it is owed", unit + 1));
            }
        }
    }

    std::mt19937 random_;
    int step_number_ = 0;
    milliseconds elapsed_{0};
    PromiseBook book_;
    test_support::FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    SilentControlPageView controlView_;
    ControlPage control_{harness_.context, harness_.supervisor};
    test_support::ManualTimerService stepTimers_;
    StepPage step_{harness_.context, harness_.supervisor, stepTimers_};
    test_support::RecordingStepPageView stepView_;
    test_support::ManualTimerService browseTimers_;
    BrowsePage browse_{harness_.context, harness_.supervisor, browseTimers_};
    JogButton jogAll_{harness_.context, harness_.mainTimers, browse_.operations(), kAllUnitsTarget,
                      1.0f};
    JogButton jogUnit1_{harness_.context, harness_.mainTimers, browse_.operations(), 1, -1.0f};
};

TEST(StopOrderProperty, NoStopIsOvertakenOrLostInAnyInterleaving) {
    const int replay = EnvNumber("ORVANTA_ORDER_SEED", -1);
    const int first = replay >= 0 ? replay : EnvNumber("ORVANTA_ORDER_FIRST_SEED", 1);
    const int count = replay >= 0 ? 1 : EnvNumber("ORVANTA_ORDER_SEEDS", 300);
    const int steps = EnvNumber("ORVANTA_ORDER_STEPS", 160);
    for (int seed = first; seed < first + count; ++seed) {
        StopOrderWorld world(static_cast<std::uint32_t>(seed));
        world.run(steps);
        if (!world.violations.empty()) {
            std::string trail;
            for (const std::string& step : world.trail) {
                trail += "\n  " + step;
            }
            ADD_FAILURE() << "seed " << seed << ": " << world.violations.front()
                          << "\nreplay with ORVANTA_ORDER_SEED=" << seed
                          << "; the last steps:" << trail;
            return;
        }
    }
}

}  // namespace
}  // namespace orvanta

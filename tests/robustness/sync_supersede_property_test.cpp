// Seeded random interleavings of Sync and Sync Browse presses (each Sync with a master chosen at
// random), of units that answer late or refuse, of the master moved elsewhere, of boxes left open
// and of the timers' ticks, on the fake unit network and a clock the test moves. The units follow
// a small model of their run states: Stop stops them, GotoFrame readies a goto and Goto takes them
// there, BrowseMode and BrowseSpeed browse. After every step:
//
// - from a Sync press until that Sync has started its sequence, nothing of the sync reaches a unit
//   but the press's own Stops, and after a Sync that stopped nobody nothing of it at all;
// - every goto target the sync sends is the master's frame at the latest Sync;
// - after Sync Browse the sync sends nothing but browse speeds;
// - "All Browsing in Sync now" is said only when every other unit's status and frame were last
//   answered to a poll asked after the last command the sync sent it, showing it browsing on the
//   master's frame.
//
// ORVANTA_SYNC_SEEDS (default 300) sets how many seeds run, ORVANTA_SYNC_STEPS (default 120) how
// many steps each; ORVANTA_SYNC_SEED=N replays seed N alone. A failing seed prints itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/text_helpers.h"
#include "pages/browse/browse_sync.h"
#include "tests/support/console_harness.h"
#include "tests/support/env_number.h"
#include "tests/support/fake_unit_network.h"

namespace orvanta {
namespace {

using std::chrono::milliseconds;
using test_support::EnvNumber;
using Clock = Scheduler::Clock;

constexpr int kUnits = 4;
constexpr milliseconds kTick{25};
constexpr float kFramesPerSecond = 25.0f;
constexpr std::int16_t kIllegalRunState = 3;
constexpr const char* kInSync = "All Browsing in Sync now";

bool Is(const CommandFrame& frame, protocol::CommandCode code) {
    return protocol::CommandCode{frame.major, frame.minor} == code;
}

bool IsPoll(const CommandFrame& frame) {
    return Is(frame, protocol::command_code::kGetStatus) ||
           Is(frame, protocol::command_code::kGetFrame);
}

// What a unit does with the sync's commands, beyond the fake's fields (run state, frame).
struct ModelUnit {
    float gotoTarget = 0.0f;
    float browseSpeed = 0.0f;
    // When a stop or a goto under way is over.
    Clock::time_point settlesAt{};
    // Late replies are held until then.
    Clock::time_point answersAt{};
    // The requests taken and not yet answered, by their number, oldest first.
    std::deque<std::pair<std::uint64_t, CommandFrame>> unanswered;
    std::uint64_t lastSyncCommand = 0;
    std::uint64_t lastStatusAnswered = 0;
    std::uint64_t lastFrameAnswered = 0;
};

// What the sync may send now, after the latest press.
enum class SyncPhase {
    // No press yet, or a Sync that stopped nobody: nothing.
    Quiet,
    // A Sync waiting for its Stops: nothing more.
    Stopping,
    // The sequence of the latest Sync: goto targets only to its master's frame.
    Sequence,
    // Sync Browse: browse speeds only.
    Following,
};

class SyncWorld {
public:
    explicit SyncWorld(std::uint32_t seed) : random_(seed) {
        for (int unit = 0; unit < kUnits; ++unit) {
            net_.attach(harness_.context, unit, 0, static_cast<float>(5 * pick(4)));
        }
        net_.responder = [this](int unit, const CommandFrame& request) {
            requestTaken(unit, request);
            return std::optional<CommandFrame>();
        };
        net_.replyDelivered = [this](int unit, const CommandFrame&) { replyDelivered(unit); };
    }

    void run(int steps) {
        for (step_ = 0; step_ < steps && violations.empty(); ++step_) {
            randomStep();
            checkInSyncClaims();
        }
    }

    std::vector<std::string> violations;
    std::deque<std::string> trail;

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    void note(std::string what) {
        trail.push_back(std::move(what));
        if (trail.size() > 40) {
            trail.pop_front();
        }
    }
    void violated(const std::string& what) {
        if (violations.empty()) {
            violations.push_back(FormatBounded("step %d: ", step_) + what);
        }
    }
    Clock::time_point now() const { return harness_.clock.now(); }

    // --- the units ---

    void requestTaken(int unit, const CommandFrame& request) {
        ModelUnit& model = models_[unit];
        const std::uint64_t number = ++requestNumber_;
        model.unanswered.emplace_back(number, request);
        if (IsPoll(request)) {
            return;
        }
        model.lastSyncCommand = number;
        checkAllowed(unit, request);
        act(unit, request);
    }

    // The unit's model: a command its run state does not allow is refused.
    void act(int unit, const CommandFrame& request) {
        namespace code = protocol::command_code;
        test_support::FakeUnitNetwork::FakeUnit& fake = net_.unit(unit);
        ModelUnit& model = models_[unit];
        bool allowed = true;
        if (Is(request, code::kStop)) {
            fake.runState = run_state::kStopping;
            model.browseSpeed = 0.0f;
            model.settlesAt = now() + milliseconds(pick(300));
        } else if (Is(request, code::kGotoFrame)) {
            allowed = fake.runState < run_state::kGotoReady;
            if (allowed) {
                fake.runState = run_state::kGotoReady;
                model.gotoTarget = request.values[0];
            }
        } else if (Is(request, code::kGoto)) {
            allowed = fake.runState == run_state::kGotoReady;
            if (allowed) {
                fake.runState = run_state::kGoingTo;
                model.settlesAt = now() + milliseconds(100 + pick(500));
            }
        } else if (Is(request, code::kBrowseMode)) {
            allowed = fake.runState < run_state::kGotoReady;
            if (allowed) {
                fake.runState = run_state::kBrowsing;
                model.browseSpeed = 0.0f;
            }
        } else if (Is(request, code::kBrowseSpeed) && fake.runState == run_state::kBrowsing) {
            model.browseSpeed = request.values[0];
        }
        const std::pair<int, int> command{request.major, request.minor};
        if (allowed) {
            fake.errors.erase(command);
        } else {
            fake.errors[command] = kIllegalRunState;
        }
    }

    void replyDelivered(int unit) {
        ModelUnit& model = models_[unit];
        if (model.unanswered.empty()) {
            return;
        }
        const auto [number, request] = model.unanswered.front();
        model.unanswered.pop_front();
        if (Is(request, protocol::command_code::kGetStatus)) {
            model.lastStatusAnswered = number;
        } else if (Is(request, protocol::command_code::kGetFrame)) {
            model.lastFrameAnswered = number;
        }
    }

    void unitsMove() {
        for (int unit = 0; unit < kUnits; ++unit) {
            test_support::FakeUnitNetwork::FakeUnit& fake = net_.unit(unit);
            ModelUnit& model = models_[unit];
            const bool settling =
                fake.runState == run_state::kStopping || fake.runState == run_state::kGoingTo;
            if (settling && now() >= model.settlesAt) {
                if (fake.runState == run_state::kGoingTo) {
                    fake.frame = model.gotoTarget;
                }
                fake.runState = 0;
            } else if (fake.runState == run_state::kBrowsing) {
                fake.frame += model.browseSpeed * kFramesPerSecond *
                              std::chrono::duration<float>(kTick).count();
            }
            if (fake.holdReplies && now() >= model.answersAt) {
                // Still holding while they go out: a request a reply leads to is answered behind
                // them, in order.
                while (net_.heldReplies(unit) > 0) {
                    net_.releaseReplies(unit, 1);
                }
                fake.holdReplies = false;
            }
        }
    }

    // --- what the sync may send ---

    void checkAllowed(int unit, const CommandFrame& request) {
        namespace code = protocol::command_code;
        const std::string command = test_support::CommandName(request.major, request.minor);
        if (phase_ == SyncPhase::Stopping && timers_.starts[kSyncTimerId] > startsAtPress_) {
            phase_ = SyncPhase::Sequence;
        }
        if (pressing_) {
            if (!Is(request, code::kStop) || unit == master_) {
                violated(FormatBounded("Sync sent Tarlo %d %s", unit + 1, command.c_str()));
            }
            return;
        }
        switch (phase_) {
            case SyncPhase::Quiet:
                violated(FormatBounded("Tarlo %d was sent %s by a sync that has ended", unit + 1,
                                       command.c_str()));
                break;
            case SyncPhase::Stopping:
                violated(
                    FormatBounded("Tarlo %d was sent %s while the newer Sync waited for its "
                                  "Stops",
                                  unit + 1, command.c_str()));
                break;
            case SyncPhase::Sequence:
                if (Is(request, code::kStop) ||
                    (Is(request, code::kGotoFrame) && request.values[0] != target_)) {
                    violated(FormatBounded("Tarlo %d was sent %s (%g) by the sequence to %g",
                                           unit + 1, command.c_str(),
                                           static_cast<double>(request.values[0]),
                                           static_cast<double>(target_)));
                }
                break;
            case SyncPhase::Following:
                if (!Is(request, code::kBrowseSpeed)) {
                    violated(FormatBounded("Tarlo %d was sent %s while following", unit + 1,
                                           command.c_str()));
                }
                break;
        }
    }

    void checkInSyncClaims() {
        const auto claims = static_cast<std::size_t>(std::count(
            harness_.reporter.statuses.begin(), harness_.reporter.statuses.end(), kInSync));
        if (claims == inSyncClaims_) {
            return;
        }
        inSyncClaims_ = claims;
        const UnitTable& table = harness_.context.unitTable;
        for (int unit = 0; unit < kUnits; ++unit) {
            const ModelUnit& model = models_[unit];
            const UnitSlot& slot = table.units[unit];
            if (unit == master_) {
                continue;
            }
            const bool fresh = model.lastStatusAnswered > model.lastSyncCommand &&
                               model.lastFrameAnswered > model.lastSyncCommand;
            if (!fresh || slot.runState != run_state::kBrowsing ||
                slot.framePosition != table.units[master_].framePosition) {
                violated(FormatBounded(
                    "\"%s\" with Tarlo %d in state %d at frame %g (master at %g), %s", kInSync,
                    unit + 1, slot.runState, static_cast<double>(slot.framePosition),
                    static_cast<double>(table.units[master_].framePosition),
                    fresh ? "polled since its last command" : "not polled since its last command"));
            }
        }
    }

    // --- what happens ---

    void randomStep() {
        switch (pick(8)) {
            case 0:
                pressSync();
                break;
            case 1:
                note("Sync Browse");
                phase_ = SyncPhase::Following;
                sync_.SyncBrowse();
                break;
            case 2:
                unitMisbehaves();
                break;
            case 3: {
                const float frame = static_cast<float>(5 * pick(4));
                note(FormatBounded("master Tarlo %d moved to %g", master_ + 1,
                                   static_cast<double>(frame)));
                net_.unit(master_).frame = frame;
                break;
            }
            case 4:
                note(harness_.reporter.holdBoxes ? "boxes closed" : "boxes held open");
                harness_.reporter.holdBoxes = !harness_.reporter.holdBoxes;
                harness_.reporter.closeBoxes();
                break;
            default:
                timePasses(milliseconds(25 * (1 + pick(40))));
                break;
        }
    }

    void pressSync() {
        master_ = pick(kUnits);
        note(FormatBounded("Sync, master Tarlo %d", master_ + 1));
        sync_.setMasterUnit(master_);
        target_ = harness_.context.unitTable.units[master_].framePosition;
        startsAtPress_ = timers_.starts[kSyncTimerId];
        const std::size_t sentBefore = net_.sent.size();
        pressing_ = true;
        sync_.Sync();
        pressing_ = false;
        const bool stoppedAny = net_.sent.size() > sentBefore;
        phase_ = stoppedAny ? SyncPhase::Stopping : SyncPhase::Quiet;
    }

    void unitMisbehaves() {
        const int unit = pick(kUnits);
        test_support::FakeUnitNetwork::FakeUnit& fake = net_.unit(unit);
        switch (pick(3)) {
            case 0: {
                // Late, and now and then later than the reply bound.
                const milliseconds late{100 * (1 + pick(14))};
                if (fake.holdReplies) {
                    break;
                }
                note(FormatBounded("Tarlo %d answers %lld ms late", unit + 1,
                                   static_cast<long long>(late.count())));
                fake.holdReplies = true;
                models_[unit].answersAt = now() + late;
                break;
            }
            case 1: {
                const float seconds = pick(4) == 0 ? 2.0f : 0.5f;
                note(FormatBounded("Tarlo %d goto time %g s", unit + 1,
                                   static_cast<double>(seconds)));
                fake.answers[{2, 10}] = seconds;
                break;
            }
            default:
                note(FormatBounded("Tarlo %d stopped by hand", unit + 1));
                fake.runState = 0;
                models_[unit].browseSpeed = 0.0f;
                break;
        }
    }

    // Every timer that runs fires in its turn while the clock moves on.
    void timePasses(milliseconds span) {
        note(FormatBounded("%lld ms pass", static_cast<long long>(span.count())));
        for (milliseconds passed{0}; passed < span; passed += kTick) {
            harness_.clock.advance(kTick);
            elapsed_ += kTick;
            unitsMove();
            if (elapsed_.count() % kStatusPollPeriodMs == 0) {
                harness_.supervisor.onTimer(kStatusPollTimerId);
            }
            for (const int timerId : {kSyncTimerId, kFollowTimerId}) {
                const int period = timers_.periodOf(timerId);
                if (period > 0 && elapsed_.count() % period == 0) {
                    sync_.onTimer(timerId);
                }
            }
            checkInSyncClaims();
        }
    }

    std::mt19937 random_;
    int step_ = 0;
    milliseconds elapsed_{0};
    std::uint64_t requestNumber_ = 0;
    std::array<ModelUnit, kUnits> models_{};
    SyncPhase phase_ = SyncPhase::Quiet;
    bool pressing_ = false;
    int master_ = 0;
    float target_ = 0.0f;
    int startsAtPress_ = 0;
    std::size_t inSyncClaims_ = 0;
    test_support::FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    test_support::ManualTimerService timers_;
    BrowseSync sync_{harness_.context, harness_.supervisor, timers_};
};

TEST(SyncSupersedeProperty, NoStepOfAnEarlierSyncOutlivesANewerPress) {
    const int replay = EnvNumber("ORVANTA_SYNC_SEED", -1);
    const int first = replay >= 0 ? replay : 1;
    const int count = replay >= 0 ? 1 : EnvNumber("ORVANTA_SYNC_SEEDS", 300);
    const int steps = EnvNumber("ORVANTA_SYNC_STEPS", 120);
    for (int seed = first; seed < first + count; ++seed) {
        SyncWorld world(static_cast<std::uint32_t>(seed));
        world.run(steps);
        if (!world.violations.empty()) {
            std::string trail;
            for (const std::string& step : world.trail) {
                trail += "\n  " + step;
            }
            ADD_FAILURE() << "seed " << seed << ": " << world.violations.front()
                          << "\nreplay with ORVANTA_SYNC_SEED=" << seed
                          << "; the last steps:" << trail;
            return;
        }
    }
}

}  // namespace
}  // namespace orvanta

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/jog_repeat.h"
#include "pages/browse/browse_page.h"
#include "pages/browse/jog_control.h"
#include "tests/support/console_on_simulator.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test_support::ConsoleOnSimulator;
using test_support::ManualTimerService;

constexpr int kUnits = 4;
constexpr int kMaster = 0;
constexpr float kMasterFrame = 100.0f;
constexpr auto kStep = 10ms;

// A timer of one of the console's windows, fired every period from its latest (re)start.
struct Schedule {
    ManualTimerService* timers;
    int timerId;
    std::function<void()> fire;
    int seenStarts = 0;
    std::chrono::milliseconds dueAt{};

    void runDue(std::chrono::milliseconds now) {
        if (!timers->isRunning(timerId)) {
            return;
        }
        const std::chrono::milliseconds period{timers->periodOf(timerId)};
        if (timers->starts[timerId] != seenStarts) {
            seenStarts = timers->starts[timerId];
            dueAt = now + period;
        }
        if (now >= dueAt) {
            dueAt += period;
            fire();
        }
    }
};

// Four simulated units over loopback, the main window polling them and the Browse page's
// timers firing on a shared console clock that steps in 10 ms. The parameter is how long
// after a status poll the operator presses Sync, which sets the poll's phase against the
// sequence and the page's timers.
class BrowseSyncWithSimulator : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(console_.start());
        ASSERT_TRUE(console_.openUnits(kUnits));
        page_.Initialise();
    }

    static sim::SimConfig FastUnits() {
        sim::SimConfig config;
        config.units = kUnits;
        // At full speed every goto of this sync stays under a second.
        config.unit.initialSpeed = 1.0f;
        return config;
    }

    void runFor(
        std::chrono::milliseconds duration,
        const std::function<bool()>& until = [] { return false; }) {
        const std::chrono::milliseconds end = now_ + duration;
        while (now_ < end && !until()) {
            console_.sim.clock.advance(kStep);
            now_ += kStep;
            for (Schedule& schedule : schedules_) {
                schedule.runDue(now_);
                ASSERT_TRUE(console_.settle());
            }
        }
    }

    sim::UnitSnapshot unit(int index) { return console_.sim.server.unitState(index).value(); }

    ConsoleOnSimulator console_{FastUnits()};
    test_support::ConsoleHarness& harness_ = console_.harness;
    ManualTimerService pageTimers_;
    BrowsePage page_{harness_.context, harness_.supervisor, pageTimers_};
    BrowseSync& sync_ = page_.sync();
    JogButton masterForwards_{harness_.context, harness_.mainTimers, page_.operations(), kMaster,
                              1.0f};
    std::chrono::milliseconds now_{};
    // Within one instant the page's ticks come before the poll; the phases cover the rest.
    std::vector<Schedule> schedules_{
        {&pageTimers_, kSyncTimerId, [this] { sync_.onTimer(kSyncTimerId); }},
        {&pageTimers_, kFollowTimerId, [this] { sync_.onTimer(kFollowTimerId); }},
        {&harness_.mainTimers, kJogRepeatTimerId,
         [this] { harness_.supervisor.onTimer(kJogRepeatTimerId); }},
        {&harness_.mainTimers, kStatusPollTimerId,
         [this] { harness_.supervisor.onTimer(kStatusPollTimerId); }}};
};

TEST_P(BrowseSyncWithSimulator, SyncThenSyncBrowseKeepsUnitsOnTheJoggedMaster) {
    console_.sim.server.placeUnit(kMaster, run_state::kBrowsing, kMasterFrame);
    console_.sim.server.placeUnit(1, run_state::kBrowsing, 92.0f);
    console_.sim.server.placeUnit(2, run_state::kRunning, 80.0f);
    console_.sim.server.placeUnit(3, run_state::kBrowsing, kMasterFrame);
    runFor(1000ms + std::chrono::milliseconds(GetParam()));

    sync_.Sync();
    ASSERT_TRUE(console_.settle());
    runFor(6s, [this] { return sync_.syncState() == SyncState::Done; });

    ASSERT_EQ(sync_.syncState(), SyncState::Done);
    EXPECT_EQ(harness_.reporter.lastStatus(), "All Browsing in Sync now");
    for (int other = 1; other < kUnits; ++other) {
        EXPECT_EQ(unit(other).runState, run_state::kBrowsing) << other;
        EXPECT_EQ(unit(other).frame, kMasterFrame) << other;
    }

    sync_.SyncBrowse();
    masterForwards_.Press();
    ASSERT_TRUE(console_.settle());
    runFor(2s);
    // Twenty-five frames a second for two seconds. A follower keeps that pace at full browse
    // speed, which needs a frame error of the damping's ten frames, plus what the last poll
    // missed.
    const float jogged = unit(kMaster).frame;
    EXPECT_NEAR(jogged, kMasterFrame + 50.0f, 1.0f);
    for (int other = 1; other < kUnits; ++other) {
        EXPECT_GT(unit(other).frame, jogged - 15.0f) << other;
        EXPECT_LE(unit(other).frame, jogged) << other;
    }
    masterForwards_.Release();
    ASSERT_TRUE(console_.settle());
    runFor(4s);

    for (int other = 1; other < kUnits; ++other) {
        EXPECT_EQ(unit(other).runState, run_state::kBrowsing) << other;
        EXPECT_NEAR(unit(other).frame, unit(kMaster).frame, 0.5f) << other;
    }
    EXPECT_TRUE(harness_.reporter.boxes.empty()) << harness_.reporter.boxes.front();
}

INSTANTIATE_TEST_SUITE_P(PollPhases, BrowseSyncWithSimulator, ::testing::Range(0, 500, 30),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return "SyncAt" + std::to_string(row.param) + "msAfterPoll";
                         });

}  // namespace
}  // namespace orvanta

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/jog_repeat.h"
#include "console/main_window.h"
#include "pages/browse/browse_page.h"
#include "pages/browse/jog_control.h"
#include "sim/sim_clock.h"
#include "sim/sim_server.h"
#include "tests/support/manual_timer_service.h"
#include "tests/support/recording_main_window_view.h"
#include "tests/support/recording_reporter.h"
#include "unitlink/command_catalogue.h"
#include "unitlink/posix_socket_layer.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::ManualTimerService;
using testing::RecordingMainWindowView;
using testing::RecordingReporter;

constexpr std::uint32_t kLoopback = 0x7F000001;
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
        ASSERT_TRUE(server_.start()) << server_.startError();
        sockets_.startup();
        for (int unit = 0; unit < kUnits; ++unit) {
            const SocketHandle socket = sockets_.createTcpSocket();
            ASSERT_TRUE(sockets_.connect(socket, kLoopback, server_.port(), 2s));
            context_.unitTable.units[unit].socket = socket;
            window_.MarkUnitConnected(unit, "");
            // Answered only once the server took the connection, so units fill slots in order.
            ASSERT_EQ(command::GetVersion(context_, unit).error, 0);
        }
        page_.Initialise();
    }

    void TearDown() override {
        for (int unit = 0; unit < kUnits; ++unit) {
            sockets_.close(context_.unitTable.units[unit].socket);
        }
    }

    static sim::SimConfig FastUnits() {
        sim::SimConfig config;
        config.port = 0;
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
            clock_.advance(kStep);
            now_ += kStep;
            for (Schedule& schedule : schedules_) {
                schedule.runDue(now_);
            }
        }
    }

    sim::UnitSnapshot unit(int index) { return server_.unitState(index).value(); }

    sim::ManualClock clock_;
    sim::SimServer server_{FastUnits(), clock_};
    PosixSocketLayer sockets_;
    RecordingReporter reporter_;
    ConsoleContext context_{sockets_, reporter_};
    ManualTimerService mainTimers_;
    RecordingMainWindowView windowView_;
    MainWindow window_{context_, windowView_, mainTimers_};
    ManualTimerService pageTimers_;
    BrowsePage page_{context_, pageTimers_};
    BrowseSync& sync_ = page_.sync();
    JogButton masterForwards_{context_, mainTimers_, kMaster, 1.0f};
    std::chrono::milliseconds now_{};
    // Within one instant the page's ticks come before the poll; the phases cover the rest.
    std::vector<Schedule> schedules_{
        {&pageTimers_, kSyncTimerId, [this] { sync_.onTimer(kSyncTimerId); }},
        {&pageTimers_, kFollowTimerId, [this] { sync_.onTimer(kFollowTimerId); }},
        {&mainTimers_, kJogRepeatTimerId, [this] { window_.onTimer(kJogRepeatTimerId); }},
        {&mainTimers_, kStatusPollTimerId, [this] { window_.onTimer(kStatusPollTimerId); }}};
};

TEST_P(BrowseSyncWithSimulator, SyncThenSyncBrowseKeepsUnitsOnTheJoggedMaster) {
    server_.placeUnit(kMaster, run_state::kBrowsing, kMasterFrame);
    server_.placeUnit(1, run_state::kBrowsing, 92.0f);
    server_.placeUnit(2, run_state::kRunning, 80.0f);
    server_.placeUnit(3, run_state::kBrowsing, kMasterFrame);
    window_.Initialise();
    runFor(1000ms + std::chrono::milliseconds(GetParam()));

    sync_.Sync();
    runFor(6s, [this] { return sync_.syncState() == SyncState::SYNC_DONE; });

    ASSERT_EQ(sync_.syncState(), SyncState::SYNC_DONE);
    EXPECT_EQ(reporter_.lastStatus(), "All Browsing in Sync now");
    for (int other = 1; other < kUnits; ++other) {
        EXPECT_EQ(unit(other).runState, run_state::kBrowsing) << other;
        EXPECT_EQ(unit(other).frame, kMasterFrame) << other;
    }

    sync_.SyncBrowse();
    masterForwards_.Press();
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
    runFor(4s);

    for (int other = 1; other < kUnits; ++other) {
        EXPECT_EQ(unit(other).runState, run_state::kBrowsing) << other;
        EXPECT_NEAR(unit(other).frame, unit(kMaster).frame, 0.5f) << other;
    }
    EXPECT_TRUE(reporter_.boxes.empty()) << reporter_.boxes.front();
}

INSTANTIATE_TEST_SUITE_P(PollPhases, BrowseSyncWithSimulator, ::testing::Range(0, 500, 30),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "SyncAt" + std::to_string(info.param) + "msAfterPoll";
                         });

}  // namespace
}  // namespace orvanta

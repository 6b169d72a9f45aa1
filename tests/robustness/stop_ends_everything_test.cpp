// A stop pressed while an operation is under way: every unit gets Stop at once, and nothing
// but the stop goes out afterwards, whatever the operation was waiting for.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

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

using ::testing::Each;
using ::testing::EndsWith;
using ::testing::IsEmpty;

class SilentControlPageView : public ControlPageView {
public:
    void setGotoFrameText(std::string_view) override {}
};

// Units 0, 1 and 2 on an in-memory network, unit 1 slow (its replies held back), and every
// page of the console over them.
class StopMidOperation : public ::testing::Test {
protected:
    StopMidOperation() {
        for (int unit : {0, 1, 2}) {
            net_.attach(harness_.context, unit);
        }
        net_.unit(1).holdReplies = true;
        control_.Initialise(controlView_);
        step_.InitialiseView(stepView_, 600);
    }

    // The commands sent from now on, without the status poll's.
    std::vector<std::string> sentFromNow() {
        std::vector<std::string> log = net_.log();
        net_.sent.clear();
        return log;
    }
    // After the stop: the slow unit answers everything and, for a while, every window's timer
    // that still runs fires and the poll goes on; only Stops went out.
    void expectOnlyStopsAfter() {
        harness_.supervisor.StopKeyPressed("Esc key");
        EXPECT_THAT(sentFromNow(), ::testing::ElementsAre("0:Stop", "1:Stop", "2:Stop"));
        for (int round = 0; round < 20; ++round) {
            net_.releaseReplies(1);
            harness_.clock.advance(std::chrono::milliseconds(100));
            harness_.supervisor.onTimer(kStatusPollTimerId);
            fireIfRunning(harness_.mainTimers, kJogRepeatTimerId,
                          [&] { harness_.supervisor.onTimer(kJogRepeatTimerId); });
            fireIfRunning(stepTimers_, kStepTimerId,
                          [&] { step_.sequencer().onTimer(kStepTimerId); });
            for (int timerId : {kSyncTimerId, kFollowTimerId}) {
                fireIfRunning(browseTimers_, timerId, [&] { browse_.sync().onTimer(timerId); });
            }
        }
        EXPECT_THAT(sentFromNow(), IsEmpty());
    }
    static void fireIfRunning(const test_support::ManualTimerService& timers, int timerId,
                              const std::function<void()>& fire) {
        if (timers.isRunning(timerId)) {
            fire();
        }
    }

    test_support::FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    SilentControlPageView controlView_;
    ControlPage control_{harness_.context, harness_.supervisor};
    test_support::ManualTimerService stepTimers_;
    StepPage step_{harness_.context, harness_.supervisor, stepTimers_};
    test_support::RecordingStepPageView stepView_;
    test_support::ManualTimerService browseTimers_;
    BrowsePage browse_{harness_.context, harness_.supervisor, browseTimers_};
};

// Every unit has its Goto at once; while the slow unit's reply is awaited, a stop is all that
// follows.
TEST_F(StopMidOperation, GotoAllWaitingOnASlowUnitSendsNothingButTheStop) {
    for (int unit : {0, 1, 2}) {
        harness_.context.unitTable.units[unit].runState = run_state::kGotoReady;
    }
    control_.GotoAll();
    EXPECT_THAT(sentFromNow(), ::testing::ElementsAre("0:Goto", "1:Goto", "2:Goto"));
    expectOnlyStopsAfter();
}

TEST_F(StopMidOperation, StepRunSendsNothingMore) {
    step_.sequencer().settings().moveStart = 0.0f;
    step_.sequencer().settings().moveEnd = 10.0f;
    net_.unit(1).holdReplies = false;
    step_.sequencer().StartStepping();
    const auto tick = [this] {
        harness_.supervisor.onTimer(kStatusPollTimerId);
        step_.sequencer().onTimer(kStepTimerId);
    };
    for (int round = 0; round < 4; ++round) {
        tick();
    }
    EXPECT_THAT(sentFromNow(), ::testing::Contains(EndsWith("GotoFrame(0)")));
    // The run waits on the slow unit's poll before it moves on.
    net_.unit(1).holdReplies = true;
    for (int round = 0; round < 4; ++round) {
        tick();
    }
    EXPECT_THAT(sentFromNow(), IsEmpty());
    expectOnlyStopsAfter();
}

TEST_F(StopMidOperation, SyncAndFollowSendNothingMore) {
    harness_.context.unitTable.units[0].framePosition = 100.0f;
    harness_.context.unitTable.units[2].runState = run_state::kBrowsing;
    browse_.sync().SyncBrowse();
    browse_.sync().onTimer(kFollowTimerId);
    EXPECT_THAT(sentFromNow(), ::testing::Contains(EndsWith("BrowseSpeed(1)")));
    // Sync stops the followers at once and waits on the slow unit's reply.
    browse_.sync().Sync();
    EXPECT_THAT(sentFromNow(), ::testing::ElementsAre("1:Stop", "2:Stop"));
    expectOnlyStopsAfter();
}

TEST_F(StopMidOperation, AHeldJogSendsNothingMoreNotEvenAtItsRelease) {
    JogButton forwards{harness_.context, harness_.mainTimers, browse_.operations(), kAllUnitsTarget,
                       1.0f};
    forwards.Press();
    harness_.supervisor.onTimer(kJogRepeatTimerId);
    EXPECT_THAT(sentFromNow(), Each(EndsWith("BrowseSpeed(1, param 65535)")));
    expectOnlyStopsAfter();
    forwards.Release();
    EXPECT_THAT(sentFromNow(), IsEmpty());
}

// The first unit refuses Shoot All, and HalfTakes lets the others carry on: its box holds back
// none of them. The operator presses a stop key while the box is open: every unit is stopped at
// once, and nothing follows when the box closes.
TEST_F(StopMidOperation, AStopInsideAnErrorBoxEndsTheOperationThatRaisedIt) {
    harness_.context.halfTakes = true;
    net_.unit(1).holdReplies = false;
    for (int unit : {0, 1, 2}) {
        harness_.context.unitTable.units[unit].runState = run_state::kShootReady;
    }
    net_.unit(0).errors[{1, 1}] = 3;
    harness_.reporter.holdBoxes = true;
    control_.ShootAll();
    EXPECT_THAT(sentFromNow(), ::testing::ElementsAre("0:Shoot", "1:Shoot", "2:Shoot"));

    harness_.supervisor.StopKeyPressed("Esc key");
    EXPECT_THAT(sentFromNow(), ::testing::ElementsAre("0:Stop", "1:Stop", "2:Stop"));
    harness_.reporter.closeBoxes();

    EXPECT_THAT(sentFromNow(), IsEmpty());
    EXPECT_THAT(harness_.reporter.boxes,
                ::testing::ElementsAre("Function 1 1 Illegal run state\n"));
}

}  // namespace
}  // namespace orvanta

#include "console/things_in_motion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/command_units.h"
#include "console/operations.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ThingsInMotionTest : public ::testing::Test {
protected:
    test_support::FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    ConsoleContext& context_ = harness_.context;
};

TEST_F(ThingsInMotionTest, NamesWhatAQuitWouldLeaveMoving) {
    net_.attach(context_, 0, run_state::kGoingTo);
    net_.attach(context_, 1, run_state::kRunning);
    net_.attach(context_, 2, run_state::kPrerolling);
    // Standing, waiting, exposing, stopping already, or browsing at no speed the console sent.
    const std::int16_t standing[] = {0,
                                     run_state::kGotoReady,
                                     run_state::kShootReady,
                                     run_state::kExposing,
                                     run_state::kStopping,
                                     run_state::kBrowsing};
    for (int unit = 3; unit < 3 + static_cast<int>(std::size(standing)); ++unit) {
        net_.attach(context_, unit, standing[unit - 3]);
    }
    // A lost unit's last state tells nothing, and no Stop can reach it.
    net_.attach(context_, 9, run_state::kRunning);
    context_.link(9).close();

    EXPECT_THAT(ThingsInMotion(context_, {}),
                ElementsAre("Tarlo 1 (Going To)", "Tarlo 2 (Running)", "Tarlo 3 (Prerolling)"));

    for (int unit : {0, 1, 2}) {
        context_.unitTable.units[unit].runState = 0;
    }
    EXPECT_THAT(ThingsInMotion(context_, {.jogRepeating = true, .jogSpeed = 0.0f}), IsEmpty())
        << "the browse slider held at its centre";
    EXPECT_THAT(ThingsInMotion(context_, {.jogRepeating = true,
                                          .jogSpeed = -0.5f,
                                          .browseSyncRunning = true,
                                          .stepRunActive = true}),
                ElementsAre("the step run", "the browse sync", "a jog at speed -0.50"));
}

// A quit right after Forward Run All, before any poll has seen the units move: they were sent a
// command that sets them moving, so they count until a poll begun after it has answered.
TEST_F(ThingsInMotionTest, AUnitJustSentMotionCountsUntilAPollHasSeenIt) {
    net_.attach(context_, 0);
    net_.attach(context_, 1);
    const Task<UnitsAnswered> run =
        CommandUnits(context_, OrderTicket(context_.orders), {0}, command::ForwardRun());
    EXPECT_THAT(ThingsInMotion(context_, {}), ElementsAre("Tarlo 1 (just sent motion)"));

    net_.unit(0).runState = run_state::kShootReady;
    harness_.supervisor.StatusPoll();
    EXPECT_THAT(ThingsInMotion(context_, {}), IsEmpty());
}

TEST_F(ThingsInMotionTest, AnOperationStillCommandingUnitsCounts) {
    net_.attach(context_, 0);
    net_.unit(0).holdReplies = true;
    Operations operations(context_);
    operations.Describe("the Control page's commands");
    operations.Spawn([](ConsoleContext* context) -> Task<void> {
        co_await CommandUnits(*context, OrderTicket(context->orders), ConnectedUnits(*context),
                              command::GotoFrame(10.0f));
    }(&context_));
    EXPECT_THAT(ThingsInMotion(context_, {}), ElementsAre("the Control page's commands"));
    net_.releaseReplies(0);
    EXPECT_THAT(ThingsInMotion(context_, {}), IsEmpty());
}

}  // namespace
}  // namespace orvanta

#include "pages/browse/browse_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/jog_repeat.h"
#include "console/unit_supervisor.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/manual_timer_service.h"

namespace orvanta {
namespace {

using test_support::FakeUnitNetwork;
using test_support::ManualTimerService;
using ::testing::ElementsAre;

class BrowsePageTest : public ::testing::Test {
protected:
    FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    ConsoleContext& context_ = harness_.context;
    ManualTimerService timers_;
    // Declared last because it is built from the context, the supervisor and the timers above.
    BrowsePage page_{context_, harness_.supervisor, timers_};
};

TEST_F(BrowsePageTest, InitialiseGivesTheControlsTheirStartingValues) {
    // The 50 is in the context before the page exists; Initialise has to show it, not set it.
    EXPECT_EQ(context_.speedPercent, 50);
    EXPECT_FALSE(page_.created());

    const BrowsePageSetup setup = page_.Initialise();

    EXPECT_TRUE(page_.created());
    EXPECT_EQ(setup.browseAllForwards.target, kAllUnitsTarget);
    EXPECT_EQ(setup.browseAllForwards.speed, 1.0f);
    EXPECT_EQ(setup.browseAllBackwards.target, kAllUnitsTarget);
    EXPECT_EQ(setup.browseAllBackwards.speed, -1.0f);
    for (int unit = 0; unit < kUnitCount; ++unit) {
        EXPECT_EQ(setup.unitForwards[unit].target, unit);
        EXPECT_EQ(setup.unitForwards[unit].speed, 1.0f);
        EXPECT_EQ(setup.unitBackwards[unit].target, unit);
        EXPECT_EQ(setup.unitBackwards[unit].speed, -1.0f);
        EXPECT_EQ(setup.masterChecked[unit], unit == 0) << unit;
    }
    const auto range = [](const SliderSetup& slider) {
        return std::vector<int>{slider.minimum, slider.maximum, slider.position};
    };
    EXPECT_THAT(range(setup.browseSlider), ElementsAre(0, 100, 50));
    EXPECT_THAT(range(setup.speedSlider), ElementsAre(0, 100, 50));
    EXPECT_THAT(range(setup.dampingSlider), ElementsAre(1, 30, 10));
    EXPECT_EQ(setup.hhbSpeedText, " Unused ?");
}

TEST_F(BrowsePageTest, InitialiseShowsValuesChangedBeforeThePageWasCreated) {
    context_.speedPercent = 70;
    // Both calls come before Initialise on purpose: the page must keep values given to it while it
    // has no controls, and show them once created.
    page_.SelectMaster(6);
    page_.DampingSliderDrawn(17);

    const BrowsePageSetup setup = page_.Initialise();

    EXPECT_EQ(setup.speedSlider.position, 70);
    EXPECT_EQ(setup.dampingSlider.position, 17);
    for (int unit = 0; unit < kUnitCount; ++unit) {
        EXPECT_EQ(setup.masterChecked[unit], unit == 6) << unit;
    }
}

struct BrowseAllCase {
    const char* name;
    std::vector<std::int16_t> runStates;  // of units 0, 1, 2, ...
    std::vector<std::string> expectedSent;
    std::vector<std::string> expectedStatuses;
};

TEST_F(BrowsePageTest, BrowseAllRefusesWhileAnyUnitIsInARunState) {
    const std::vector<BrowseAllCase> cases{
        {"idle or browsing",
         {0, 40, 2, 1},
         {"0:BrowseMode", "1:BrowseMode", "2:BrowseMode", "3:BrowseMode"},
         {"Browse sent to All "}},
        {"one running", {0, 0, 7}, {}, {"Tarlo 3 is in a run state"}},
        {"last refusal stays shown",
         {5, 0, 0, 46},
         {},
         {"Tarlo 1 is in a run state", "Tarlo 4 is in a run state"}},
        {"never polled", {0, kRunStateNotPolled}, {}, {"Tarlo 2 is not polled yet"}},
    };
    for (const BrowseAllCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FakeUnitNetwork net;
        test_support::ConsoleHarness harness{net};
        BrowsePage page{harness.context, harness.supervisor, timers_};
        for (std::size_t unit = 0; unit < testCase.runStates.size(); ++unit) {
            net.attach(harness.context, static_cast<int>(unit), testCase.runStates[unit]);
        }
        // Not connected: its state does not count.
        harness.context.unitTable.units[8].runState = 7;

        page.BrowseAll();

        EXPECT_EQ(net.log(), testCase.expectedSent);
        EXPECT_EQ(harness.reporter.statuses, testCase.expectedStatuses);
    }
}

TEST_F(BrowsePageTest, BrowseAllPassesTheUnitsOutOfTheTake) {
    for (int unit : {0, 1, 2}) {
        net_.attach(context_, unit, unit == 1 ? run_state::kRunning : 0);
    }
    harness_.supervisor.SetInTake(1, false);

    page_.BrowseAll();

    EXPECT_THAT(net_.log(), ElementsAre("0:BrowseMode", "2:BrowseMode"));
    EXPECT_THAT(harness_.reporter.statuses, ElementsAre("Browse sent to All "));
}

TEST_F(BrowsePageTest, SelectMasterTakesTheRadiosUnitAndIgnoresOthers) {
    page_.SelectMaster(9);
    EXPECT_EQ(page_.sync().masterUnit(), 9);
    // 10 and -1 lie just outside the unit indexes 0 to 9; neither may move the master away from 9.
    page_.SelectMaster(10);
    page_.SelectMaster(-1);
    EXPECT_EQ(page_.sync().masterUnit(), 9);
    EXPECT_TRUE(net_.sent.empty());
}

TEST_F(BrowsePageTest, SpeedSliderSendsNothingButSetsWhereTheSpeedKeysStart) {
    net_.attach(context_, 2);

    page_.SpeedSliderDrawn(70);
    EXPECT_TRUE(net_.sent.empty());
    EXPECT_EQ(context_.speedPercent, 70);

    // The step starts from the slider's 70 percent and adds ten, so the unit is sent 0.8. A step
    // from the initial 50 would not give that.
    harness_.supervisor.StepSpeed(+1);
    EXPECT_THAT(net_.log(), ElementsAre("2:SetSpeed(0.8)"));
}

TEST_F(BrowsePageTest, DampingSliderStaysWithinItsRange) {
    // The first two pairs are the ends of the range and pass unchanged; 0 and 31 lie one step
    // outside and are held at 1 and 30.
    const std::vector<std::pair<int, float>> cases{{1, 1.0f}, {30, 30.0f}, {0, 1.0f}, {31, 30.0f}};
    for (const auto& [position, damping] : cases) {
        page_.DampingSliderDrawn(position);
        EXPECT_EQ(page_.sync().damping(), damping) << position;
    }
}

}  // namespace
}  // namespace orvanta

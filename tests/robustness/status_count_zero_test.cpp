// A unit whose status replies carry count 0 (the status request carries no value) is a
// well-behaved unit: its run state is shown and every page takes it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pages/control/control_page.h"
#include "tests/support/console_on_simulator.h"

namespace orvanta::test_support {
namespace {

class SilentControlPageView : public ControlPageView {
public:
    void setGotoFrameText(std::string_view) override {}
};

sim::SimConfig StatusWithCountZero() {
    sim::SimConfig config;
    config.unitFaults[0].statusCountZeroAfter = 0;
    return config;
}

TEST(StatusCountZero, IsShownAndTheUnitIsCommandedLikeAnyOther) {
    ConsoleOnSimulator console(StatusWithCountZero());
    ASSERT_TRUE(console.start());
    ASSERT_TRUE(console.openUnits(1));
    console.placeUnits(1);
    console.poll();
    console.expectStripShowsPlacedUnit(0);
    EXPECT_THAT(console.harness.reporter.statuses,
                ::testing::Not(::testing::Contains(::testing::StartsWith("Tarlo Status"))));

    SilentControlPageView view;
    ControlPage control(console.harness.context, console.harness.supervisor);
    control.Initialise(view);
    control.ForwardRunUnit(0);
    ASSERT_TRUE(console.settle());
    EXPECT_EQ(console.harness.reporter.lastStatus(), "Forward Run sent to 1 ");
}

}  // namespace
}  // namespace orvanta::test_support

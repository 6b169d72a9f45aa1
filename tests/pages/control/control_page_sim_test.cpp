/*
 * Takes a goto through the real path: the page's commands go to two simulated units, and the
 * result is read from the unit table and the strip view after a poll. Each send is followed by
 * settle() before its status is checked, and run states and positions are read only after a fresh
 * poll().
 */
#include <gtest/gtest.h>

#include <chrono>

#include "pages/control/control_page.h"
#include "tests/support/console_on_simulator.h"

namespace orvanta {
namespace {

using test_support::ConsoleOnSimulator;

class SilentControlPageView : public ControlPageView {
public:
    void setGotoFrameText(std::string_view) override {}
};

constexpr int kUnits = 2;

// Two simulated units over loopback, polled by the supervisor as the console would.
class ControlPageWithSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion in SetUp() keeps the test body from running, so a test never starts
        // without its open units.
        ASSERT_TRUE(console_.start());
        ASSERT_TRUE(console_.openUnits(kUnits));
        page_.Initialise(view_);
    }

    static sim::SimConfig TwoUnits() {
        sim::SimConfig config;
        config.units = kUnits;
        return config;
    }

    ConsoleOnSimulator console_{TwoUnits()};
    // Refers into console_, which therefore has to be declared first.
    test_support::ConsoleHarness& harness_ = console_.harness;
    SilentControlPageView view_;
    ControlPage page_{harness_.context, harness_.supervisor};
};

TEST_F(ControlPageWithSimulator, GotoFrameThenGotoAllBringsTheUnitsToTheFrame) {
    console_.poll();
    page_.UpdateGotoFrame("250");
    page_.LoadGotoTargetAll();
    ASSERT_TRUE(console_.settle());
    EXPECT_EQ(harness_.reporter.lastStatus(), "All Goto Frame 250");

    console_.poll();
    for (int unit = 0; unit < kUnits; ++unit) {
        ASSERT_EQ(harness_.context.unitTable.units[unit].runState, run_state::kGotoReady) << unit;
    }
    page_.GotoAll();
    ASSERT_TRUE(console_.settle());
    // The page reports a goto unit by unit, so the last text names index 1, shown as 2.
    EXPECT_EQ(harness_.reporter.lastStatus(), "Tarlo 2 sent Goto");

    // Moves the simulator's clock, so the units finish travelling without a real wait.
    console_.sim.clock.advance(std::chrono::minutes(1));
    console_.poll();
    for (int unit = 0; unit < kUnits; ++unit) {
        EXPECT_LT(harness_.context.unitTable.units[unit].runState, run_state::kGotoReady) << unit;
        EXPECT_EQ(harness_.context.unitTable.units[unit].framePosition, 250.0f) << unit;
        // The count is padded on the left to six characters.
        EXPECT_EQ(harness_.stripView.frameCounts[unit], "   250") << unit;
    }
    EXPECT_TRUE(harness_.reporter.boxes.empty());
}

}  // namespace
}  // namespace orvanta

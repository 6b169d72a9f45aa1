#include <gtest/gtest.h>

#include <chrono>

#include "pages/control/control_page.h"
#include "tests/support/console_rig.h"
#include "tests/support/simulated_units.h"
#include "unitlink/posix_socket_layer.h"

namespace orvanta {
namespace {

using testing::CloseUnitSockets;
using testing::ConsoleRig;
using testing::SimulatedUnits;

class SilentControlPageView : public ControlPageView {
public:
    void setGotoFrameText(std::string_view) override {}
};

constexpr int kUnits = 2;

// Two simulated units over loopback, polled by the main window's logic as the console would.
class ControlPageWithSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.start());
        ASSERT_TRUE(sim_.connect(rig_.context, kUnits));
        page_.Initialise(view_);
    }

    void TearDown() override { CloseUnitSockets(rig_.context); }

    static sim::SimConfig TwoUnits() {
        sim::SimConfig config;
        config.units = kUnits;
        return config;
    }

    SimulatedUnits sim_{TwoUnits()};
    PosixSocketLayer sockets_;
    ConsoleRig rig_{sockets_};
    SilentControlPageView view_;
    ControlPage page_{rig_.context};
};

TEST_F(ControlPageWithSimulator, GotoFrameThenGotoAllBringsTheUnitsToTheFrame) {
    rig_.window.StatusPoll();
    page_.UpdateGotoFrame("250");
    page_.LoadGotoTargetAll();
    EXPECT_EQ(rig_.reporter.lastStatus(), "All Goto Frame 250");

    rig_.window.StatusPoll();
    for (int unit = 0; unit < kUnits; ++unit) {
        ASSERT_EQ(rig_.context.unitTable.units[unit].runState, run_state::kGotoReady) << unit;
    }
    page_.GotoAll();
    EXPECT_EQ(rig_.reporter.lastStatus(), "Tarlo 2 sent Goto");

    sim_.clock.advance(std::chrono::minutes(1));
    rig_.window.StatusPoll();
    for (int unit = 0; unit < kUnits; ++unit) {
        EXPECT_LT(rig_.context.unitTable.units[unit].runState, run_state::kGotoReady) << unit;
        EXPECT_EQ(rig_.context.unitTable.units[unit].framePosition, 250.0f) << unit;
        EXPECT_EQ(rig_.windowView.frameCounts[unit], "   250") << unit;
    }
    EXPECT_TRUE(rig_.reporter.boxes.empty());
}

}  // namespace
}  // namespace orvanta

#include <gtest/gtest.h>

#include <chrono>

#include "console/main_window.h"
#include "pages/control/control_page.h"
#include "sim/sim_clock.h"
#include "sim/sim_server.h"
#include "tests/support/manual_timer_service.h"
#include "tests/support/recording_main_window_view.h"
#include "tests/support/recording_reporter.h"
#include "unitlink/posix_socket_layer.h"

namespace orvanta {
namespace {

using testing::ManualTimerService;
using testing::RecordingMainWindowView;
using testing::RecordingReporter;

class SilentControlPageView : public ControlPageView {
public:
    void setGotoFrameText(std::string_view) override {}
};

constexpr std::uint32_t kLoopback = 0x7F000001;
constexpr int kUnits = 2;

// Two simulated units over loopback, polled by the main window's logic as the console would.
class ControlPageWithSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.start()) << server_.startError();
        sockets_.startup();
        for (int unit = 0; unit < kUnits; ++unit) {
            const SocketHandle socket = sockets_.createTcpSocket();
            ASSERT_TRUE(
                sockets_.connect(socket, kLoopback, server_.port(), std::chrono::seconds(2)));
            context_.unitTable.units[unit].socket = socket;
            context_.unitTable.units[unit].connected = 1;
        }
        page_.Initialise(view_);
    }

    void TearDown() override {
        for (int unit = 0; unit < kUnits; ++unit) {
            if (context_.unitTable.units[unit].socket != kNoSocket) {
                sockets_.close(context_.unitTable.units[unit].socket);
            }
        }
    }

    static sim::SimConfig TwoUnits() {
        sim::SimConfig config;
        config.port = 0;
        config.units = kUnits;
        return config;
    }

    sim::ManualClock clock_;
    sim::SimServer server_{TwoUnits(), clock_};
    PosixSocketLayer sockets_;
    RecordingReporter reporter_;
    ConsoleContext context_{sockets_, reporter_};
    ManualTimerService timers_;
    RecordingMainWindowView windowView_;
    MainWindow window_{context_, windowView_, timers_};
    SilentControlPageView view_;
    ControlPage page_{context_};
};

TEST_F(ControlPageWithSimulator, GotoFrameThenGotoAllBringsTheUnitsToTheFrame) {
    window_.StatusPoll();
    page_.UpdateGotoFrame("250");
    page_.LoadGotoTargetAll();
    EXPECT_EQ(reporter_.lastStatus(), "All Goto Frame 250");

    window_.StatusPoll();
    for (int unit = 0; unit < kUnits; ++unit) {
        ASSERT_EQ(context_.unitTable.units[unit].runState, run_state::kGotoReady) << unit;
    }
    page_.GotoAll();
    EXPECT_EQ(reporter_.lastStatus(), "Tarlo 2 sent Goto");

    clock_.advance(std::chrono::minutes(1));
    window_.StatusPoll();
    for (int unit = 0; unit < kUnits; ++unit) {
        EXPECT_LT(context_.unitTable.units[unit].runState, run_state::kGotoReady) << unit;
        EXPECT_EQ(context_.unitTable.units[unit].framePosition, 250.0f) << unit;
        EXPECT_EQ(windowView_.frameCounts[unit], "   250") << unit;
    }
    EXPECT_TRUE(reporter_.boxes.empty());
}

}  // namespace
}  // namespace orvanta

/*
 * Plays one goto from version check to arrival against a simulated unit, then lets the unit fall
 * silent. Two clocks are stepped by hand: simClock_ moves the unit, while the harness clock makes
 * the console's wait for a reply run out. Most commands pass through exchange(), which waits for
 * the reply and folds local failures into the frame's error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/text_helpers.h"
#include "tests/support/console_on_simulator.h"
#include "tests/support/task_result.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"

namespace orvanta::sim {
namespace {

using namespace std::chrono_literals;
using ::orvanta::UnitReply;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kUnit = 0;

// The console's own exchange, over a real socket, with a simulated unit on the other end.
class ConsoleTalkingToSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        // The server has to be running first, since the connection needs its port.
        ASSERT_TRUE(console_.sim.start());
        ASSERT_TRUE(test_support::ConnectOverLoopback(context_, kUnit, console_.sim.server.port()));
    }

    // The reply's frame; an exchange that fails shows its local code in the frame's error.
    CommandFrame exchange(Task<UnitReply> task) {
        // A task without a result becomes a default UnitReply, so the caller always gets a frame
        // to check.
        const UnitReply reply =
            test_support::ResultAfterEvents(std::move(task)).value_or(UnitReply{});
        CommandFrame frame = reply.frame;
        frame.error = reply.errorCode();
        return frame;
    }

    // The unit goes silent after this many commands, to show how the exchange meets a hung unit.
    static constexpr int kAnsweredCommands = 10;

    // Static, because it is called to initialise console_, before the fixture is complete.
    static SimConfig HangingAfterTheAnsweredCommands() {
        SimConfig config;
        config.unitFaults[kUnit].stopAnsweringAfter = kAnsweredCommands;
        return config;
    }

    // Declared before the references below, which bind to its parts.
    test_support::ConsoleOnSimulator console_{HangingAfterTheAnsweredCommands()};
    ConsoleContext& context_ = console_.harness.context;
    test_support::RecordingReporter& reporter_ = console_.harness.reporter;
    ManualClock& simClock_ = console_.sim.clock;
};

// The steps up to and including Shoot send exactly kAnsweredCommands commands, ten in all, so the
// status request after them is the first to go unanswered. Adding or removing a command means
// changing that constant too.
TEST_F(ConsoleTalkingToSimulator, GotoFromVersionCheckToArrivalThenAHungUnit) {
    EXPECT_EQ(exchange(command::Send(context_, kUnit, command::GetVersion())).values[0], 1.10f);
    EXPECT_EQ(exchange(command::Send(context_, kUnit, command::GotoFrame(50.0f))).error,
              protocol::error_code::kNone);
    exchange(command::Send(context_, kUnit, command::GetStatus()));
    EXPECT_EQ(reporter_.lastStatus(), "Tarlo Status 3\n");
    // The move from frame 0 to 50 takes 4 seconds, so 2 seconds in, the frame is 50 * 2 / 4 = 25.
    EXPECT_EQ(exchange(command::Send(context_, kUnit, command::GetGotoTime())).values[0], 4.0f);

    exchange(command::Send(context_, kUnit, command::Goto()));
    simClock_.advance(2s);
    EXPECT_EQ(exchange(command::Send(context_, kUnit, command::GetFrame())).values[0], 25.0f);
    exchange(command::Send(context_, kUnit, command::GetStatus()));
    EXPECT_EQ(reporter_.lastStatus(), "Tarlo Status 5\n");
    simClock_.advance(2s);
    EXPECT_EQ(exchange(command::Send(context_, kUnit, command::GetFrame())).values[0], 50.0f);
    exchange(command::Send(context_, kUnit, command::GetStatus()));
    EXPECT_EQ(reporter_.lastStatus(), "Tarlo Status 0\n");
    EXPECT_THAT(reporter_.boxes, IsEmpty());

    // The unit is back in state 0 after arriving, where Shoot is refused. The refusal is still an
    // answer and counts as the tenth.
    EXPECT_EQ(exchange(command::Send(context_, kUnit, command::Shoot())).error,
              protocol::error_code::kIllegalRunState);
    EXPECT_THAT(reporter_.boxes, ElementsAre("Function 1 1 Illegal run state\n"));

    // Kept as a task instead of going through exchange(), because the reply never comes and the
    // console's clock must be advanced while the request is pending.
    auto hung = command::Send(context_, kUnit, command::GetStatus());
    console_.harness.clock.advance(kReplyTimeout);
    const std::optional<UnitReply> late = test_support::ResultNow(std::move(hung));
    EXPECT_EQ(late->outcome, UnitReply::Outcome::Late);
    // A late reply has no error code from the unit, so the local code for a broken connection
    // stands in.
    EXPECT_EQ(late->errorCode(), protocol::error_code::kConnectionBroken);
    EXPECT_THAT(reporter_.traces, ElementsAre(FormatBounded("Connection broken socket %d Error\n",
                                                            context_.link(kUnit).socketHandle())));
}

}  // namespace
}  // namespace orvanta::sim

/*
 * Takes the console's command functions through a whole goto against a simulated unit, over a
 * loopback socket, until the unit stops answering. The unit's motion follows the clock that the
 * test steps, so frames and run states can be compared exactly. The fault counts commands over the
 * whole test: adding or removing one before the last status request moves the point at which the
 * silence begins.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/text_helpers.h"
#include "console/console_context.h"
#include "protocol/protocol.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/simulated_units.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"
#include "unitlink/posix_socket_layer.h"

namespace orvanta::sim {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kUnit = 0;

// The console's own exchange, over a real socket, with a simulated unit on the other end.
class ConsoleTalkingToSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.start());
        // The port is asked for after the start, when the server is listening.
        ASSERT_TRUE(testing::ConnectOverLoopback(context_, kUnit, sim_.server.port()));
    }

    void TearDown() override { testing::CloseUnitSockets(context_); }

    // The unit goes silent after this many commands, to show how the exchange meets a hung unit.
    static constexpr int kAnsweredCommands = 10;

    static SimConfig HangingAfterTheAnsweredCommands() {
        SimConfig config;
        config.unitFaults[kUnit].stopAnsweringAfter = kAnsweredCommands;
        return config;
    }

    testing::SimulatedUnits sim_{HangingAfterTheAnsweredCommands()};
    PosixSocketLayer sockets_;
    testing::RecordingReporter reporter_;
    // Built from sockets_ and reporter_, so it must stay declared after both.
    ConsoleContext context_{sockets_, reporter_};
};

TEST_F(ConsoleTalkingToSimulator, GotoFromVersionCheckToArrivalThenAHungUnit) {
    EXPECT_EQ(command::GetVersion(context_, kUnit).values[0], 1.10f);
    EXPECT_EQ(command::GotoFrame(context_, kUnit, 50.0f).error, protocol::error_code::kNone);
    command::GetStatus(context_, kUnit);
    EXPECT_EQ(reporter_.lastStatus(), "Tarlo Status 3\n");
    EXPECT_EQ(command::GetGotoTime(context_, kUnit).values[0], 4.0f);

    command::Goto(context_, kUnit);
    // The unit said it needs 4 seconds for the 50 frames, so 2 seconds bring it halfway, to frame
    // 25, and 2 more to its goal.
    sim_.clock.advance(2s);
    EXPECT_EQ(command::GetFrame(context_, kUnit).values[0], 25.0f);
    command::GetStatus(context_, kUnit);
    EXPECT_EQ(reporter_.lastStatus(), "Tarlo Status 5\n");
    sim_.clock.advance(2s);
    EXPECT_EQ(command::GetFrame(context_, kUnit).values[0], 50.0f);
    command::GetStatus(context_, kUnit);
    EXPECT_EQ(reporter_.lastStatus(), "Tarlo Status 0\n");
    EXPECT_THAT(reporter_.boxes, IsEmpty());

    // The tenth command and the last to be answered; a refused command counts like the others.
    EXPECT_EQ(command::Shoot(context_, kUnit).error, protocol::error_code::kIllegalRunState);
    EXPECT_THAT(reporter_.boxes, ElementsAre("Function 1 1 Illegal run state\n"));

    // Shortened just before the eleventh command, which gets no reply, so the test waits 50 ms for
    // it while the earlier commands keep the usual timeout.
    context_.replyTimeout = 50ms;
    EXPECT_EQ(command::GetStatus(context_, kUnit).error, protocol::error_code::kConnectionBroken);
    // ElementsAre allows no further trace, so this also shows that the ten answered commands left
    // none.
    EXPECT_THAT(reporter_.traces,
                ElementsAre(FormatBounded("Connection broken socket %d Error\n",
                                          context_.unitTable.units[kUnit].socket)));
}

}  // namespace
}  // namespace orvanta::sim

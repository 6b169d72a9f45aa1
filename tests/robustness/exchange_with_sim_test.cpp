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
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kUnit = 0;

// The console's own exchange, over a real socket, with a simulated unit on the other end.
class ConsoleTalkingToSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(console_.sim.start());
        ASSERT_TRUE(test_support::ConnectOverLoopback(context_, kUnit, console_.sim.server.port()));
    }

    CommandFrame exchange(Task<CommandFrame> task) {
        return test_support::ResultAfterEvents(std::move(task)).value_or(CommandFrame{});
    }

    // The unit goes silent after this many commands, to show how the exchange meets a hung unit.
    static constexpr int kAnsweredCommands = 10;

    static SimConfig HangingAfterTheAnsweredCommands() {
        SimConfig config;
        config.unitFaults[kUnit].stopAnsweringAfter = kAnsweredCommands;
        return config;
    }

    test_support::ConsoleOnSimulator console_{HangingAfterTheAnsweredCommands()};
    ConsoleContext& context_ = console_.harness.context;
    test_support::RecordingReporter& reporter_ = console_.harness.reporter;
    ManualClock& simClock_ = console_.sim.clock;
};

TEST_F(ConsoleTalkingToSimulator, GotoFromVersionCheckToArrivalThenAHungUnit) {
    EXPECT_EQ(exchange(command::GetVersion(context_, kUnit)).values[0], 1.10f);
    EXPECT_EQ(exchange(command::GotoFrame(context_, kUnit, 50.0f)).error,
              protocol::error_code::kNone);
    exchange(command::GetStatus(context_, kUnit));
    EXPECT_EQ(reporter_.lastStatus(), "Tarlo Status 3\n");
    EXPECT_EQ(exchange(command::GetGotoTime(context_, kUnit)).values[0], 4.0f);

    exchange(command::Goto(context_, kUnit));
    simClock_.advance(2s);
    EXPECT_EQ(exchange(command::GetFrame(context_, kUnit)).values[0], 25.0f);
    exchange(command::GetStatus(context_, kUnit));
    EXPECT_EQ(reporter_.lastStatus(), "Tarlo Status 5\n");
    simClock_.advance(2s);
    EXPECT_EQ(exchange(command::GetFrame(context_, kUnit)).values[0], 50.0f);
    exchange(command::GetStatus(context_, kUnit));
    EXPECT_EQ(reporter_.lastStatus(), "Tarlo Status 0\n");
    EXPECT_THAT(reporter_.boxes, IsEmpty());

    EXPECT_EQ(exchange(command::Shoot(context_, kUnit)).error,
              protocol::error_code::kIllegalRunState);
    EXPECT_THAT(reporter_.boxes, ElementsAre("Function 1 1 Illegal run state\n"));

    auto hung = command::GetStatus(context_, kUnit);
    console_.harness.clock.advance(kReplyTimeout);
    EXPECT_EQ(test_support::ResultNow(std::move(hung))->error,
              protocol::error_code::kConnectionBroken);
    EXPECT_THAT(reporter_.traces, ElementsAre(FormatBounded("Connection broken socket %d Error\n",
                                                            context_.link(kUnit).socketHandle())));
}

}  // namespace
}  // namespace orvanta::sim

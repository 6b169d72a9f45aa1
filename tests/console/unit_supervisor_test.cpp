#include "console/unit_supervisor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "console/jog_repeat.h"
#include "tests/support/console_rig.h"
#include "tests/support/fake_unit_network.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class UnitSupervisorTest : public ::testing::Test {
protected:
    testing::FakeUnitNetwork net_;
    testing::ConsoleRig rig_{net_};
};

TEST_F(UnitSupervisorTest, InitialiseShowsNotConnectedAndStartsThePoll) {
    rig_.window.Initialise();
    EXPECT_THAT(rig_.reporter.statuses, ElementsAre("Not Connected"));
    EXPECT_EQ(rig_.mainTimers.periodOf(kStatusPollTimerId), 500);
}

TEST_F(UnitSupervisorTest, PollWithNoUnitConnectedSendsAndChangesNothing) {
    rig_.window.onTimer(kStatusPollTimerId);
    EXPECT_THAT(net_.log(true), IsEmpty());
    EXPECT_THAT(rig_.windowView.statusButtons[0], IsEmpty());
}

TEST_F(UnitSupervisorTest, PollShowsRunStateTextAndTruncatedFrame) {
    const struct {
        std::int16_t runState;
        float frame;
        const char* status;
        const char* frameText;
    } cases[] = {
        {0, 12.9f, "HHB State", "    12"},
        {9, -0.5f, "Stopping", "     0"},
        {41, -7.9f, "State 41", "    -7"},
        {-3, 250.0f, "State -3", "   250"},
        {46, 1234567.0f, "Exposing", "1234567"},
        // Frames come from the unit: out-of-range and NaN values still show something defined.
        {7, 3.0e9f, "Running", "2147483647"},
        {7, std::nanf(""), "Running", "     0"},
    };
    for (const auto& c : cases) {
        net_.attach(rig_.context, 3, kRunStateNotPolled);
        net_.unit(3).runState = c.runState;
        net_.unit(3).frame = c.frame;
        rig_.window.StatusPoll();
        EXPECT_EQ(rig_.windowView.statusButtons[3], c.status);
        EXPECT_EQ(rig_.windowView.frameCounts[3], c.frameText);
        EXPECT_EQ(rig_.context.unitTable.units[3].runState, c.runState);
        EXPECT_EQ(rig_.reporter.lastStatus(), "Tarlo Status " + std::to_string(c.runState) + "\n");
    }
}

TEST_F(UnitSupervisorTest, PollVisitsConnectedUnitsInOrderAndCountsPasses) {
    net_.attach(rig_.context, 4);
    net_.attach(rig_.context, 1);
    rig_.context.unitTable.units[2].socket = 77;  // a socket but not connected: skipped
    rig_.window.StatusPoll();
    EXPECT_THAT(net_.log(true),
                ElementsAre("1:GetStatus", "1:GetFrame", "4:GetStatus", "4:GetFrame"));
    EXPECT_EQ(rig_.context.unitTable.pollPassesStarted, 1u);
    EXPECT_EQ(rig_.context.unitTable.pollPassesFinished, 1u);
}

TEST_F(UnitSupervisorTest, FailedStatusKeepsTheDisplayAndSkipsTheFrame) {
    net_.attach(rig_.context, 0, 4, 10.0f);
    rig_.window.StatusPoll();
    net_.unit(0).errors[{3, 1}] = 6;
    net_.unit(0).runState = 7;
    rig_.window.StatusPoll();
    EXPECT_EQ(rig_.windowView.statusButtons[0], "Shoot Ready");
    EXPECT_EQ(rig_.context.unitTable.units[0].runState, 4);
    EXPECT_THAT(net_.log(true), ElementsAre("0:GetStatus", "0:GetFrame", "0:GetStatus"));
    EXPECT_THAT(rig_.reporter.boxes, ElementsAre("Function 3 1 Not Done\n"));
}

TEST_F(UnitSupervisorTest, FrameErrorEmptiesTheBoxButKeepsTheUnitsValue) {
    net_.attach(rig_.context, 0, 0, 0.0f);
    net_.responder = [](int, const CommandFrame& request) -> std::optional<CommandFrame> {
        if (request.major != 3 || request.minor != 6) {
            return std::nullopt;
        }
        CommandFrame reply;
        reply.magic = kFrameMagic;
        reply.major = 3;
        reply.minor = 6;
        reply.count = 1;
        reply.error = 4;
        reply.values[0] = 33.0f;
        return reply;
    };
    rig_.window.StatusPoll();
    EXPECT_EQ(rig_.windowView.frameCounts[0], "");
    EXPECT_FLOAT_EQ(rig_.context.unitTable.units[0].framePosition, 33.0f);
}

TEST_F(UnitSupervisorTest, BrokenConnectionShowsLostAndKeepsTheLastFrame) {
    net_.attach(rig_.context, 2, 0, 80.0f);
    rig_.window.StatusPoll();
    // The connection breaks between the unit's GetStatus and its GetFrame: the reply frame
    // then still holds the status reply, which is not a frame position.
    net_.responder = [&](int unit, const CommandFrame& request) -> std::optional<CommandFrame> {
        if (unit == 2 && request.minor == 1) {
            net_.unit(2).broken = true;
        }
        return std::nullopt;
    };
    rig_.window.StatusPoll();
    EXPECT_EQ(rig_.windowView.connectButtons[2], "Lost");
    EXPECT_FLOAT_EQ(rig_.context.unitTable.units[2].framePosition, 80.0f);
    EXPECT_EQ(rig_.windowView.frameCounts[2], "");
}

TEST_F(UnitSupervisorTest, PollFallingDueInsideItsOwnMessageBoxIsDropped) {
    net_.attach(rig_.context, 0);
    net_.unit(0).errors[{3, 1}] = 2;
    int nested = 0;
    rig_.reporter.whileBoxOpen = [&] {
        ++nested;
        rig_.window.onTimer(kStatusPollTimerId);
    };
    rig_.window.StatusPoll();
    EXPECT_EQ(nested, 1);
    EXPECT_THAT(net_.log(true), ElementsAre("0:GetStatus"));
}

TEST_F(UnitSupervisorTest, StopEverythingCancelsSteppingFirstThenStopsEachConnectedUnit) {
    std::vector<std::string> order;
    rig_.window.SetStepCanceller(
        [&] { order.push_back("cancel with " + std::to_string(net_.sent.size())); });
    net_.attach(rig_.context, 6, 7);
    net_.attach(rig_.context, 0, 40);
    rig_.window.StopEverything();
    EXPECT_THAT(order, ElementsAre("cancel with 0"));
    EXPECT_THAT(net_.log(), ElementsAre("0:Stop", "6:Stop"));
}

TEST_F(UnitSupervisorTest, SpeedKeysStepByTenClampAndSendTheFraction) {
    const struct {
        std::int16_t before;
        int direction;
        std::int16_t after;
        const char* sent;
    } cases[] = {
        {50, +1, 60, "1:SetSpeed(0.6)"}, {100, +1, 100, "1:SetSpeed(1)"},
        {0, -1, 0, "1:SetSpeed(0)"},     {5, -1, 0, "1:SetSpeed(0)"},
        {70, +1, 80, "1:SetSpeed(0.8)"},
    };
    net_.attach(rig_.context, 1);
    for (const auto& c : cases) {
        net_.sent.clear();
        rig_.context.speedPercent = c.before;
        rig_.window.StepSpeed(c.direction);
        EXPECT_EQ(rig_.context.speedPercent, c.after);
        EXPECT_THAT(net_.log(), ElementsAre(c.sent));
    }
}

TEST_F(UnitSupervisorTest, DisconnectClosesTheSocketAndKeepsTheLastTexts) {
    net_.attach(rig_.context, 3, 5, 42.0f);
    rig_.window.StatusPoll();
    const SocketHandle socket = rig_.context.unitTable.units[3].socket;
    rig_.window.DisconnectUnit(3);
    rig_.window.DisconnectUnit(7);  // no socket: still marked disconnected
    EXPECT_THAT(net_.closed, ElementsAre(socket));
    EXPECT_EQ(rig_.context.unitTable.units[3].socket, kNoSocket);
    EXPECT_EQ(rig_.context.unitTable.units[3].connected, 0);
    EXPECT_EQ(rig_.windowView.connectButtons[3], "Disconnected");
    EXPECT_EQ(rig_.windowView.connectButtons[7], "Disconnected");
    EXPECT_EQ(rig_.windowView.statusButtons[3], "Going To");
    EXPECT_EQ(rig_.windowView.frameCounts[3], "    42");
}

TEST_F(UnitSupervisorTest, MarkUnitConnectedShowsTheNameOrConnected) {
    rig_.window.MarkUnitConnected(0, "rig-a");
    rig_.window.MarkUnitConnected(1, "");
    EXPECT_EQ(rig_.windowView.connectButtons[0], "rig-a");
    EXPECT_EQ(rig_.windowView.connectButtons[1], "Connected");
    EXPECT_EQ(rig_.context.unitTable.units[1].connected, 1);
}

TEST_F(UnitSupervisorTest, JogRepeatTickSendsTheHeldSpeedToTheJogTarget) {
    net_.attach(rig_.context, 0);
    net_.attach(rig_.context, 2);
    rig_.mainTimers.start(kJogRepeatTimerId, kJogRepeatPeriodMs);
    rig_.context.jogTarget = kAllUnitsTarget;
    rig_.context.jogSpeed = 0.5f;
    rig_.window.onTimer(kJogRepeatTimerId);
    rig_.context.jogTarget = 9;  // a single unit gets it whether connected or not
    rig_.context.jogSpeed = -1.0f;
    rig_.window.onTimer(kJogRepeatTimerId);
    EXPECT_THAT(net_.log(),
                ElementsAre("0:BrowseSpeed(0.5, param 65535)", "2:BrowseSpeed(0.5, param 65535)"));
    EXPECT_THAT(rig_.reporter.traces, ElementsAre("Connection broken socket -1 Error\n"));
}

TEST_F(UnitSupervisorTest, JogLetGoInsideAnErrorBoxOfTheRepeatSendsNoMoreOfTheHeldSpeed) {
    net_.attach(rig_.context, 0);
    net_.attach(rig_.context, 1);
    net_.unit(0).errors[{6, 6}] = 3;
    rig_.mainTimers.start(kJogRepeatTimerId, kJogRepeatPeriodMs);
    rig_.context.jogTarget = kAllUnitsTarget;
    rig_.context.jogSpeed = 1.0f;
    rig_.reporter.whileBoxOpen = [&] { rig_.mainTimers.stop(kJogRepeatTimerId); };  // the release
    rig_.window.onTimer(kJogRepeatTimerId);
    EXPECT_THAT(net_.log(), ElementsAre("0:BrowseSpeed(1, param 65535)"));
}

}  // namespace
}  // namespace orvanta

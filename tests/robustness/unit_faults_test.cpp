#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/fault_plan.h"
#include "tests/robustness/console_on_simulator.h"
#include "tests/support/scripted_peer.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using FaultyUnits = ConsoleOnSimulator;

sim::FaultPlan Silent() {
    sim::FaultPlan plan;
    plan.stopAnsweringAfter = 0;
    return plan;
}

sim::FaultPlan Failing(std::uint16_t major, std::uint16_t minor, std::int16_t error) {
    sim::FaultPlan plan;
    plan.forcedError = sim::ForcedError{major, minor, error};
    return plan;
}

TEST_F(FaultyUnits, SilentUnitCostsOneBoundThenFailsAtOnceAndShowsLost) {
    openUnits(3);
    placeUnits(3);
    poll();
    const RecordingUnitStripView before = rig_.windowView;
    sim_.server.setUnitFaults(1, Silent());
    rig_.reporter.clear();

    poll();
    const std::size_t taken = commandsTakenBy(1).size();
    poll();

    EXPECT_EQ(commandsTakenBy(1).size(), taken) << "nothing more reaches the silent unit";
    EXPECT_THAT(rig_.reporter.traces,
                ElementsAre(brokenConnectionTrace(1), brokenConnectionTrace(1)));
    EXPECT_THAT(rig_.reporter.boxes, IsEmpty());
    EXPECT_EQ(rig_.windowView.connectButtons[1], "Lost");
    EXPECT_EQ(rig_.windowView.statusButtons[1], before.statusButtons[1]);
    EXPECT_EQ(rig_.windowView.frameCounts[1], before.frameCounts[1]);
    EXPECT_THAT(rig_.reporter.statuses, ElementsAre("Tarlo Status 0\n", "Tarlo Status 4\n",
                                                    "Tarlo Status 0\n", "Tarlo Status 4\n"));
    expectStripShowsPlacedUnit(0);
    expectStripShowsPlacedUnit(2);
}

TEST_F(FaultyUnits, LateReplyIsNeverTakenForTheNextCommandsReply) {
    openUnits(1);
    placeUnits(1);
    sim::FaultPlan late;
    late.replyDelay = 1s;
    sim_.server.setUnitFaults(0, late);

    EXPECT_EQ(command::GetStatus(rig_.context, 0).error, protocol::error_code::kConnectionBroken);
    // The unit answers the status request now, after the bound, and is prompt from here on.
    sim_.clock.advance(1s);
    sim_.server.setUnitFaults(0, std::nullopt);
    const CommandFrame frame = command::GetFrame(rig_.context, 0);
    poll();

    EXPECT_EQ(frame.error, protocol::error_code::kConnectionBroken);
    EXPECT_THAT(commandsTakenBy(0).back(), HasSubstr("(3,1) GetStatus"))
        << "the frame request never left the console";
    EXPECT_THAT(rig_.reporter.statuses, IsEmpty()) << "the late status reply was never read";
    EXPECT_EQ(rig_.windowView.statusButtons[0], "");
    EXPECT_EQ(rig_.windowView.connectButtons[0], "Lost");
}

TEST_F(FaultyUnits, RepliesInOneBytePiecesAreWholeRepliesToTheirOwnCommands) {
    openUnits(3);
    placeUnits(3);
    sim::FaultPlan trickle;
    trickle.pieceSize = 1;
    trickle.pieceGap = 1ms;
    sim_.server.setFaults(trickle);
    sockets_.stepBeforeEachReceive(trickle.pieceGap);
    const int receivesBefore = sockets_.receiveCalls();

    poll();

    // Each receive lets at most one more byte fall due, so each of the six replies took at
    // least 84 receives.
    EXPECT_GE(sockets_.receiveCalls() - receivesBefore, 6 * static_cast<int>(kFrameSize - 1));
    for (int unit = 0; unit < 3; ++unit) {
        expectStripShowsPlacedUnit(unit);
        EXPECT_EQ(rig_.windowView.connectButtons[unit], "Connected");
    }
    EXPECT_THAT(rig_.reporter.traces, IsEmpty());
    EXPECT_THAT(rig_.reporter.boxes, IsEmpty());
}

TEST_F(FaultyUnits, TenUnitsWithOneDeadKeepPollingAndStoppingTheOtherNine) {
    constexpr int kDead = 6;
    openUnits(kUnitCount);
    placeUnits(kUnitCount);
    sim_.server.setUnitFaults(kDead, Silent());

    poll();
    poll();
    rig_.window.StopEverything();

    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (unit == kDead) {
            continue;
        }
        expectStripShowsPlacedUnit(unit);
        EXPECT_EQ(rig_.windowView.connectButtons[unit], "Connected") << "unit " << unit + 1;
        EXPECT_THAT(commandsTakenBy(unit).back(), HasSubstr("(1,0) Stop")) << "unit " << unit + 1;
    }
    // The version check when it opened, and the one status request it never answered.
    EXPECT_EQ(commandsTakenBy(kDead).size(), 2u);
    EXPECT_EQ(rig_.windowView.connectButtons[kDead], "Lost");
    const std::string broken = brokenConnectionTrace(kDead);
    EXPECT_THAT(rig_.reporter.traces, ElementsAre(broken, broken, broken));
    EXPECT_THAT(rig_.reporter.boxes, IsEmpty());
}

TEST_F(FaultyUnits, UnitClosingMidReplyIsLostWhileTheOthersCarryOn) {
    constexpr int kClosing = 2;
    ScriptedPeer closing([](const CommandFrame& request, int index) {
        if (index == 0) {
            return ScriptedPeer::Reply(ScriptedPeer::EchoReply(request, 0, 0, 1.10f));
        }
        ScriptedPeer::Answer half = ScriptedPeer::Reply(ScriptedPeer::EchoReply(request), 40);
        half.pieces.resize(1);
        half.close = true;
        return half;
    });
    openUnits(kClosing);
    openUnit(kClosing, closing.port());
    placeUnits(kClosing);

    poll();
    poll();

    expectStripShowsPlacedUnit(0);
    expectStripShowsPlacedUnit(1);
    EXPECT_EQ(rig_.windowView.connectButtons[kClosing], "Lost");
    EXPECT_EQ(rig_.windowView.statusButtons[kClosing], "");
    const std::string broken = brokenConnectionTrace(kClosing);
    EXPECT_THAT(rig_.reporter.traces, ElementsAre(broken, broken));
    EXPECT_THAT(rig_.reporter.boxes, IsEmpty());
}

TEST_F(FaultyUnits, ErrorRepliesRaiseTheirBoxesAndKeepTheConnection) {
    openUnits(3);
    placeUnits(3);
    sim_.server.setUnitFaults(0, Failing(1, 2, protocol::error_code::kIllegalRunState));
    // A unit's own code 13 is an error like any other, not a broken connection.
    sim_.server.setUnitFaults(2, Failing(3, 6, protocol::error_code::kConnectionBroken));
    // The status poll falls due while the Forward Run's box is open.
    rig_.reporter.whileBoxOpen = [this] { poll(); };

    const CommandFrame run = command::ForwardRun(rig_.context, 0);

    EXPECT_EQ(run.major, 1);
    EXPECT_EQ(run.minor, 2);
    EXPECT_EQ(run.error, protocol::error_code::kIllegalRunState);
    EXPECT_THAT(rig_.reporter.boxes,
                ElementsAre("Function 1 2 Illegal run state\n", "Function 3 6 Error 13\n"));
    EXPECT_THAT(rig_.reporter.traces, IsEmpty());
    EXPECT_EQ(rig_.windowView.frameCounts[2], "");
    expectStripShowsPlacedUnit(1);

    sim_.server.setUnitFaults(0, std::nullopt);
    sim_.server.setUnitFaults(2, std::nullopt);
    poll();
    for (int unit = 0; unit < 3; ++unit) {
        expectStripShowsPlacedUnit(unit);
        EXPECT_EQ(rig_.windowView.connectButtons[unit], "Connected");
    }
}

}  // namespace
}  // namespace orvanta::testing

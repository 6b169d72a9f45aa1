/*
 * Runs a real console over loopback sockets against simulated units whose faults are switched on
 * part way through a test. A test opens and places units, hands a fault plan to the simulator's
 * server, then polls through the supervisor or sends one command. It judges the outcome by the
 * unit strip, the commands the simulator took, and the reporter's traces and boxes. The console
 * and the simulator have separate clocks, so a test decides whether a timeout or a reply comes
 * first. Units are opened before their faults are set, because opening already costs a version
 * check that has to be answered.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/fault_plan.h"
#include "tests/support/console_on_simulator.h"
#include "tests/support/event_loop.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/task_result.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"

namespace orvanta::test_support {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Zero means that no command after the plan is set gets an answer. The unit still takes commands,
// so the tests can count what reached it.
sim::FaultPlan Silent() {
    sim::FaultPlan plan;
    plan.stopAnsweringAfter = 0;
    return plan;
}

// Limits the error to one function, named by its major and minor code, so the same unit goes on
// answering its other commands normally.
sim::FaultPlan Failing(std::uint16_t major, std::uint16_t minor, std::int16_t error) {
    sim::FaultPlan plan;
    plan.forcedError = sim::ForcedError{{major, minor}, error};
    return plan;
}

// Units of the simulator misbehaving as its fault plans say, with the console over loopback.
class FaultyUnits : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(console_.start()); }

    // Lets the sockets deliver what is due without waiting for every reply.
    static void deliverWhatIsDue() {
        // The condition is never true, so this runs for the full 50 ms and its result says
        // nothing. Waiting for all replies would not work here, since a silent unit still owes
        // one.
        RunEventsUntil([] { return false; }, 50ms);
    }

    ConsoleOnSimulator console_;
    // Must stay below console_: members are initialised in the order of their declaration, and
    // this reference binds into console_.
    ConsoleHarness& harness_ = console_.harness;
};

TEST_F(FaultyUnits, ASilentUnitHoldsUpNobodyAndIsLostAfterTheSilenceLimit) {
    ASSERT_TRUE(console_.openUnits(3));
    console_.placeUnits(3);
    console_.poll();
    // A copy, not a reference, so that it keeps what the strip showed before the unit fell silent.
    const RecordingUnitStripView before = harness_.stripView;
    console_.sim.server.setUnitFaults(1, Silent());
    harness_.reporter.clear();

    harness_.supervisor.StatusPoll();
    deliverWhatIsDue();
    harness_.supervisor.StatusPoll();
    deliverWhatIsDue();

    // One version check, then status and frame of the answered poll, then one status request make
    // 4. The second StatusPoll adds nothing, as the unit still owes a reply to the first.
    EXPECT_EQ(console_.commandsTakenBy(1).size(), 4u)
        << "the version check, one answered poll and one status request only";
    console_.expectStripShowsPlacedUnit(0);
    console_.expectStripShowsPlacedUnit(2);
    // One poll before the fault and two after it make 3, so the neighbour missed no round.
    EXPECT_EQ(harness_.context.unitTable.units[2].pollsFinished, 3u);
    harness_.clock.advance(kReplyTimeout);
    EXPECT_THAT(harness_.reporter.traces, ElementsAre(console_.brokenConnectionTrace(1)));
    EXPECT_EQ(harness_.stripView.connectButtons[1], "Connected");
    // kReplyTimeout has already passed, so only the remainder is added and the silence lasts
    // exactly kSilenceLimit. Until then the button still reads Connected, although the trace came
    // at the reply timeout.
    harness_.clock.advance(kSilenceLimit - kReplyTimeout);
    EXPECT_EQ(harness_.stripView.connectButtons[1], "Lost \u00b7 retry 1 s");  // lost, and retried
    EXPECT_EQ(harness_.stripView.statusButtons[1], before.statusButtons[1]);
    EXPECT_EQ(harness_.stripView.frameCounts[1], before.frameCounts[1]);
    EXPECT_THAT(harness_.reporter.boxes, IsEmpty());
}

TEST_F(FaultyUnits, ALateReplyIsDroppedAndTheNextCommandGetsItsOwn) {
    ASSERT_TRUE(console_.openUnits(1));
    console_.placeUnits(1);
    sim::FaultPlan late;
    late.replyDelay = 1200ms;
    console_.sim.server.setUnitFaults(0, late);

    auto status = command::Send(harness_.context, 0, command::GetStatus());
    deliverWhatIsDue();
    // Only the console's clock moves. The simulator's stands still, so the delayed status reply
    // has not left yet when the command gives up.
    harness_.clock.advance(kReplyTimeout);
    EXPECT_EQ(ResultNow(std::move(status))->outcome, UnitReply::Outcome::Late);
    // The unit answers after the bound, and is prompt from here on.
    console_.sim.server.setUnitFaults(0, std::nullopt);
    // Sent before the simulator's clock moves, so the old status reply arrives while the console
    // is waiting for a frame. Matching replies by arrival alone would hand the status to this
    // command.
    auto frame = command::Send(harness_.context, 0, command::GetFrame());
    console_.sim.clock.advance(1200ms);
    ASSERT_TRUE(console_.settle());

    const std::optional<UnitReply> frameReply = ResultNow(std::move(frame));
    ASSERT_TRUE(frameReply.has_value());
    EXPECT_TRUE(frameReply->ok());
    EXPECT_EQ(frameReply->frame.minor, protocol::command_code::kGetFrame.minor);
    EXPECT_EQ(frameReply->frame.values[0], ConsoleOnSimulator::placedFrame(0));
    EXPECT_THAT(harness_.reporter.statuses, IsEmpty()) << "the late status reply was dropped";
    EXPECT_TRUE(harness_.context.link(0).isUp());
}

TEST_F(FaultyUnits, RepliesInOneBytePiecesAreWholeRepliesToTheirOwnCommands) {
    ASSERT_TRUE(console_.openUnits(3));
    console_.placeUnits(3);
    sim::FaultPlan trickle;
    trickle.pieceSize = 1;
    trickle.pieceGap = 1ms;
    // With one byte every 1 ms, 5 ms covers five pieces.
    constexpr auto kFiveBytesAtATime = 5ms;
    console_.sim.server.setFaults(trickle);

    harness_.supervisor.StatusPoll();
    ASSERT_TRUE(console_.settle(kFiveBytesAtATime));
    harness_.supervisor.StatusPoll();
    ASSERT_TRUE(console_.settle(kFiveBytesAtATime));

    for (int unit = 0; unit < 3; ++unit) {
        console_.expectStripShowsPlacedUnit(unit);
        EXPECT_EQ(harness_.stripView.connectButtons[unit], "Connected");
    }
    EXPECT_THAT(harness_.reporter.traces, IsEmpty());
    EXPECT_THAT(harness_.reporter.boxes, IsEmpty());
}

TEST_F(FaultyUnits, TenUnitsWithOneDeadKeepPollingAndEveryUnitGetsTheStopAtOnce) {
    // Counted from zero, so the failure message below would call it unit 7.
    constexpr int kDead = 6;
    ASSERT_TRUE(console_.openUnits(kUnitCount));
    console_.placeUnits(kUnitCount);
    console_.sim.server.setUnitFaults(kDead, Silent());

    harness_.supervisor.StatusPoll();
    deliverWhatIsDue();
    harness_.supervisor.StatusPoll();
    deliverWhatIsDue();
    // The dead unit still owes its status reply here, and the test has not advanced the console's
    // clock. The stop therefore has to go out without waiting for that reply or for a timeout.
    harness_.supervisor.StopEverything();
    deliverWhatIsDue();

    for (int unit = 0; unit < kUnitCount; ++unit) {
        EXPECT_THAT(console_.commandsTakenBy(unit).back(), HasSubstr("(1,0) Stop"))
            << "unit " << unit + 1;
        if (unit != kDead) {
            console_.expectStripShowsPlacedUnit(unit);
        }
    }
    // The version check, the one status request it never answered, and the stop behind it.
    EXPECT_EQ(console_.commandsTakenBy(kDead).size(), 3u);
    EXPECT_THAT(harness_.reporter.boxes, IsEmpty());
}

TEST_F(FaultyUnits, UnitClosingMidReplyIsLostWhileTheOthersCarryOn) {
    constexpr int kClosing = 2;
    // The first request is the version check and gets a whole reply, so the unit opens normally.
    // Later requests are cut short.
    ScriptedPeer closing([](const CommandFrame& request, int index) {
        if (index == 0) {
            return ScriptedPeer::Reply(ScriptedPeer::EchoReply(request, 0, 0, 1.10f));
        }
        ScriptedPeer::Answer half = ScriptedPeer::Reply(ScriptedPeer::EchoReply(request), 40);
        // Only the first piece is sent before the close, which leaves the console with the start
        // of a reply and no end.
        half.pieces.resize(1);
        half.close = true;
        return half;
    });
    // Opens units 0 and 1, so kClosing, which is 2, is the next free index for the scripted peer.
    ASSERT_TRUE(console_.openUnits(kClosing));
    ASSERT_TRUE(console_.openUnit(kClosing, closing.port()));
    console_.placeUnits(kClosing);

    console_.poll();
    // The second poll shows that the others go on after the loss. It must not trace the broken
    // connection again, as exactly one trace is expected below.
    console_.poll();

    console_.expectStripShowsPlacedUnit(0);
    console_.expectStripShowsPlacedUnit(1);
    EXPECT_EQ(harness_.stripView.connectButtons[kClosing],
              "Lost \u00b7 retry 1 s");  // lost, and retried
    EXPECT_EQ(harness_.stripView.statusButtons[kClosing], "");
    EXPECT_THAT(harness_.reporter.traces, ElementsAre(HasSubstr("Connection broken socket")));
    EXPECT_THAT(harness_.reporter.boxes, IsEmpty());
}

// The simulated unit closes its connection; the console reopens it after the first pause, asks
// only the version, and the poll shows the unit again. Nothing that moves a unit goes out.
TEST_F(FaultyUnits, AUnitThatClosedIsReopenedAndPolledAgainWithoutAMotionCommand) {
    constexpr int kClosing = 1;
    ASSERT_TRUE(console_.openUnits(3));
    const std::string name = harness_.stripView.connectButtons[kClosing];
    sim::FaultPlan closing;
    closing.closeAfter = 0;
    ASSERT_TRUE(console_.sim.server.setUnitFaults(kClosing, closing));
    console_.poll();
    ASSERT_EQ(harness_.stripView.connectButtons[kClosing], "Lost \u00b7 retry 1 s");
    // Cleared before the retry, or the reopened connection would be closed again at its first
    // command.
    ASSERT_TRUE(console_.sim.server.setUnitFaults(kClosing, std::nullopt));
    // Counted after the loss, so the slice below holds just what the console sent from the
    // reopening on.
    const std::size_t takenBefore = console_.commandsTakenBy(kClosing).size();

    harness_.clock.advance(1s);
    ASSERT_TRUE(RunEventsUntil([&] { return harness_.context.isReachable(kClosing); }));
    ASSERT_TRUE(console_.settle());
    console_.placeUnits(3);
    console_.poll();

    EXPECT_EQ(harness_.stripView.connectButtons[kClosing], name);
    console_.expectStripShowsPlacedUnit(kClosing);
    const std::vector<std::string> taken = console_.commandsTakenBy(kClosing);
    EXPECT_THAT(
        std::vector<std::string>(taken.begin() + takenBefore, taken.end()),
        ElementsAre(HasSubstr("GetVersion"), HasSubstr("GetStatus"), HasSubstr("GetFrame")));
    EXPECT_THAT(harness_.reporter.boxes, IsEmpty());
}

TEST_F(FaultyUnits, ErrorRepliesRaiseTheirBoxesWhileTheOthersAreStillPolled) {
    ASSERT_TRUE(console_.openUnits(3));
    console_.placeUnits(3);
    console_.sim.server.setUnitFaults(0, Failing(1, 2, protocol::error_code::kIllegalRunState));
    // A unit's own code 13 is an error like any other, not a broken connection.
    console_.sim.server.setUnitFaults(2, Failing(3, 6, protocol::error_code::kConnectionBroken));
    // Boxes stay open until closeBoxes, so the poll below runs while the error of unit 0 is still
    // on the screen.
    harness_.reporter.holdBoxes = true;

    auto run = command::Send(harness_.context, 0, command::ForwardRun());
    ASSERT_TRUE(console_.settle());
    console_.poll();

    EXPECT_THAT(harness_.reporter.boxes,
                ElementsAre("Function 1 2 Illegal run state\n", "Function 3 6 Error 13\n"));
    EXPECT_THAT(harness_.reporter.traces, IsEmpty());
    EXPECT_EQ(harness_.stripView.frameCounts[2], "");
    console_.expectStripShowsPlacedUnit(1);
    harness_.reporter.closeBoxes();
    const std::optional<UnitReply> reply = ResultNow(std::move(run));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->errorCode(), protocol::error_code::kIllegalRunState);

    console_.sim.server.setUnitFaults(0, std::nullopt);
    console_.sim.server.setUnitFaults(2, std::nullopt);
    harness_.reporter.holdBoxes = false;
    console_.poll();
    for (int unit = 0; unit < 3; ++unit) {
        console_.expectStripShowsPlacedUnit(unit);
        EXPECT_EQ(harness_.stripView.connectButtons[unit], "Connected");
    }
}

}  // namespace
}  // namespace orvanta::test_support

/*
 * Runs the step sequencer tick by tick through StepRunHarness and compares the commands sent and
 * the texts shown with exact lists. A test attaches idle units, sets the move and the settings,
 * calls StartStepping, and then advances time with runTicks or runToEnd. Unit run states either
 * change over time through useUnitsOverTime, which lets stopping, moving and exposing last a set
 * number of ticks, or are written by hand. Log lines use unit indexes from 0 while status texts
 * count from 1, so unit 0 appears as Tarlo 1.
 */
#include "pages/step/step_sequencer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/pages/step/step_run_harness.h"

namespace orvanta {
namespace {

using test_support::StepRunHarness;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

// Units 0..2 idle, a camera on units 0 and 2, continuous mode over frames 10..12.
void SetUpShortContinuousMove(StepRunHarness& harness) {
    // Unit 1 gets no camera, so a run sends it the move commands but no Expose. The expected logs
    // rely on that gap.
    harness.attachIdle({0, 1, 2});
    harness.setMove(10.0f, 12.0f);
    StepSettings& settings = harness.sequencer.settings();
    settings.continuous = 1;
    settings.hasCamera[0] = 1;
    settings.hasCamera[2] = 1;
}

// The harness is a base class, so tests can name sequencer, net, display and console directly. The
// wrapper below can still pass *this as a StepRunHarness, because a protected base is accessible
// inside the class.
class StepSequencerTest : public ::testing::Test, protected StepRunHarness {
protected:
    void setUpShortContinuousMove() { SetUpShortContinuousMove(*this); }
};

// Builds log lines in the order of the units given: "Stop" with {0, 2} becomes "0:Stop", "2:Stop".
// The order matters, since logs are compared element by element.
std::vector<std::string> ToEveryUnit(const std::string& command, std::initializer_list<int> units) {
    std::vector<std::string> lines;
    for (int unit : units) {
        lines.push_back(std::to_string(unit) + ":" + command);
    }
    return lines;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

TEST_F(StepSequencerTest, ContinuousRunMovesExposesAndAdvancesUntilTheEndFrame) {
    setUpShortContinuousMove();
    sequencer.settings().pauseBeforeTake = 0.25f;
    // A fraction counts as one more exposure: 2.5 frames per take gives the three rounds of Expose
    // expected below.
    sequencer.settings().framesPerTake = 2.5f;
    useUnitsOverTime({.stopTicks = 2, .moveTicks = 3, .exposeTicks = 2});
    pollEveryTicks = 4;
    std::size_t statusesWhenDone = 0;
    // Counts the statuses while the Done box is still open. Finding exactly one more at the end
    // shows that "Shot up to frame 12" is reported only after the box has closed.
    console.reporter.whileBoxOpen = [&] { statusesWhenDone = console.reporter.statuses.size(); };

    sequencer.StartStepping();
    EXPECT_EQ(timers.periodOf(kStepTimerId), kStepTimerPeriodMs);
    ASSERT_TRUE(runToEnd());

    std::vector<std::string> commands;
    Append(commands, ToEveryUnit("ForwardRun", {0, 1, 2}));
    Append(commands, ToEveryUnit("Stop", {0, 1, 2}));
    std::vector<std::string> texts;
    for (const std::string frame : {"10", "11"}) {
        Append(commands, ToEveryUnit("GotoFrame(" + frame + ")", {0, 1, 2}));
        Append(commands, ToEveryUnit("Goto", {0, 1, 2}));
        // The units stay on the frame during a take, so no GotoFrame comes between the exposures.
        // The first two end with "Expose next frame this take" and the third with "Exposed frame".
        for (int exposure = 0; exposure < 3; ++exposure) {
            Append(commands, ToEveryUnit("Expose", {0, 2}));
        }
        Append(texts, {"Ready to Move to frame " + frame, "Going to frame " + frame,
                       "Ready for frame " + frame, "Expose frame " + frame,
                       "Expose next frame this take " + frame, "Expose frame " + frame,
                       "Expose next frame this take " + frame, "Expose frame " + frame,
                       "Exposed frame " + frame});
    }
    // The end frame is reached but not shot: arrival there gives "Done" instead of "Ready for
    // frame 12", so a move over 10..12 makes two takes.
    Append(commands, ToEveryUnit("GotoFrame(12)", {0, 1, 2}));
    Append(commands, ToEveryUnit("Goto", {0, 1, 2}));
    Append(texts, {"Ready to Move to frame 12", "Going to frame 12", "Done"});

    EXPECT_THAT(net.log(), ElementsAreArray(commands));
    EXPECT_THAT(display.statuses(), ElementsAreArray(texts));
    // The pause of 0.25 s is 2 ticks of 125 ms, counted from arrival to the first exposure.
    EXPECT_EQ(display.tickOf("Expose frame 10") - display.tickOf("Ready for frame 10"), 2);
    EXPECT_THAT(console.reporter.boxes, ElementsAre("Done"));
    EXPECT_EQ(console.reporter.statuses.size(), statusesWhenDone + 1);
    EXPECT_EQ(console.reporter.lastStatus(), "Shot up to frame 12");
    EXPECT_THAT(mainStatuses(), Contains("Forward Run sent to All "));
    EXPECT_THAT(unitsOverTime->refused, IsEmpty());
    // Finishing does not return the state to idle. It stays in the arrival wait, where the end of
    // the move was noticed.
    EXPECT_EQ(sequencer.stepState(), StepState::StepWaitArrival);
    EXPECT_EQ(sequencer.currentFrame(), 12.0f);
}

// A longer move uploaded while the Done box is open belongs to the next run, not this one.
TEST_F(StepSequencerTest, ShotUpToNamesTheEndOfTheRunThatFinished) {
    setUpShortContinuousMove();
    useUnitsOverTime({});
    // The move changes before the last status is written, so that status needs the end frame of
    // the finished run. Reading the move afresh after the box would give frame 30.
    console.reporter.whileBoxOpen = [this] { setMove(1.0f, 30.0f); };

    sequencer.StartStepping();
    ASSERT_TRUE(runToEnd());

    EXPECT_THAT(console.reporter.boxes, ElementsAre("Done"));
    EXPECT_EQ(console.reporter.lastStatus(), "Shot up to frame 12");
}

// Pins the sequencer's own waits: GotoFrame goes out at tick 2, Goto 3 ticks later at 5, arrival
// is seen at 6, the exposure starts at 7 and is counted at 10, and the next frame follows at 12.
// Changing one wait shifts every later entry.
TEST_F(StepSequencerTest, EachStepWaitsItsMinimumTicks) {
    setUpShortContinuousMove();
    useUnitsOverTime({});

    sequencer.StartStepping();
    runTicks(12);

    using Shown = std::pair<int, std::string>;
    EXPECT_THAT(display.timeline,
                ElementsAre(Shown{2, "Ready to Move to frame 10"}, Shown{5, "Going to frame 10"},
                            Shown{6, "Ready for frame 10"}, Shown{7, "Expose frame 10"},
                            Shown{10, "Exposed frame 10"}, Shown{12, "Ready to Move to frame 11"}));
    EXPECT_THAT(display.framesShown, ElementsAre(10, 10, 11));
}

struct PauseCase {
    const char* name;
    float seconds;
    // Seconds are cut down to whole ticks: 0.1 s is 0.8 of a 125 ms tick and gives 0, while 2 s
    // gives 16.
    int pauseTicks;
    // Even without a pause the exposure comes one tick after arrival, so 0 pause ticks give 6 + 1
    // = 7. Otherwise the pause is added to 6: 2 ticks give 8 and 16 give 22.
    int exposeTick;  // arrival is at tick 6
};

class StepPauseTest : public StepSequencerTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(StepPauseTest, PauseDelaysTheExposureByWholeTicks) {
    setUpShortContinuousMove();
    useUnitsOverTime({});
    sequencer.settings().pauseBeforeTake = GetParam().seconds;

    sequencer.StartStepping();
    runTicks(GetParam().exposeTick);

    EXPECT_EQ(display.tickOf("Ready for frame 10"), 6);
    EXPECT_EQ(display.tickOf("Expose frame 10"), GetParam().exposeTick);
    EXPECT_EQ(sequencer.pauseTicks(), GetParam().pauseTicks);
}

// The last argument makes each row's name part of the test name. GoogleTest requires such names to
// be unique and made of letters, digits and underscores, which new rows must respect.
INSTANTIATE_TEST_SUITE_P(
    Pauses, StepPauseTest,
    ::testing::Values(PauseCase{"NoPause", 0.0f, 0, 7}, PauseCase{"UnderOneTick", 0.1f, 0, 7},
                      PauseCase{"TwoTicks", 0.25f, 2, 8}, PauseCase{"TwoSeconds", 2.0f, 16, 22}),
    [](const ::testing::TestParamInfo<PauseCase>& row) { return std::string(row.param.name); });

TEST_F(StepSequencerTest, SingleStepModeShootsOneTakePerForwardStep) {
    setUpShortContinuousMove();
    setMove(10.0f, 13.0f);
    sequencer.settings().continuous = 0;
    useUnitsOverTime({});

    sequencer.StartStepping();
    // Arrival needs far fewer than 40 ticks, so the run is held at frame 10 by the wait for a step
    // and not by a unit still moving.
    runTicks(40);
    EXPECT_EQ(sequencer.stepState(), StepState::StepWaitForStep);
    EXPECT_THAT(logOf(0), Not(Contains("Expose")));

    sequencer.ForwardStep();
    EXPECT_EQ(console.reporter.lastStatus(), "Forward Step ");
    EXPECT_EQ(sequencer.stepState(), StepState::StepExpose);
    runTicks(40);
    EXPECT_EQ(sequencer.stepState(), StepState::StepWaitForStep);
    EXPECT_EQ(sequencer.currentFrame(), 11.0f);

    // Continuous mode switched on while waiting applies from the next arrival only.
    sequencer.settings().continuous = 1;
    runTicks(10);
    EXPECT_EQ(sequencer.stepState(), StepState::StepWaitForStep);
    sequencer.ForwardStep();
    ASSERT_TRUE(runToEnd());

    // Frames 10 and 11 each needed a ForwardStep. Frame 12 is shot without one, because continuous
    // mode was on when the units arrived there, and frame 13 is the end and gets no Expose.
    EXPECT_THAT(logOf(0), ElementsAre("ForwardRun", "Stop", "GotoFrame(10)", "Goto", "Expose",
                                      "GotoFrame(11)", "Goto", "Expose", "GotoFrame(12)", "Goto",
                                      "Expose", "GotoFrame(13)", "Goto"));
    EXPECT_THAT(console.reporter.boxes, ElementsAre("Done"));
}

TEST_F(StepSequencerTest, ForwardStepRefusesOutsideTheWaitOrWhileAUnitIsBusy) {
    setUpShortContinuousMove();
    sequencer.settings().continuous = 0;
    useUnitsOverTime({});

    sequencer.ForwardStep();
    EXPECT_THAT(mainStatuses(), ElementsAre("Invalid Step State 0"));
    EXPECT_THAT(console.reporter.boxes,
                ElementsAre("System is not ready to step, use Run Button\n"));

    sequencer.StartStepping();
    runTicks(20);
    ASSERT_EQ(sequencer.stepState(), StepState::StepWaitForStep);
    // These states go straight into the console's unit table, not into the units on the net. No
    // tick runs before ForwardStep, so nothing replaces them in between.
    console.context.unitTable.units[1].runState = run_state::kBrowsing;
    console.context.unitTable.units[2].runState = run_state::kRunning;
    console.reporter.clear();

    sequencer.ForwardStep();
    // Each busy unit is named before the closing line, so the check does not stop at the first
    // one. The state stays in the wait.
    EXPECT_THAT(mainStatuses(), ElementsAre("Tarlo 2 is not ready", "Tarlo 3 is not ready",
                                            "Not ready for Forward Step "));
    EXPECT_EQ(sequencer.stepState(), StepState::StepWaitForStep);
}

// One row for each refused start. Both lists are compared in full, so an empty one means that
// nothing of that kind may be reported.
struct RefusalCase {
    const char* name;
    std::function<void(StepRunHarness&)> setUp;
    std::vector<std::string> statuses;
    std::vector<std::string> boxes;
};

TEST(StepSequencerRefusal, ExecuteRefusesWithoutMoveRangeUnitsOrWhileUnitsAreBusy) {
    const RefusalCase cases[] = {
        {"never uploaded",
         [](StepRunHarness& harness) {
             harness.attachIdle({0});
             // A negative start is enough for the refusal, although the end is above zero.
             harness.setMove(-1.0f, 250.0f);
         },
         {},
         {"Please upload move data first"}},
        {"move end 0",
         [](StepRunHarness& harness) {
             harness.attachIdle({0});
             // The end of 0 is what gets refused here; a start of 0 is accepted, as the rows with
             // 0..5 get past this check.
             harness.setMove(0.0f, 0.0f);
         },
         {},
         {"Please upload move data first"}},
        {"busy and never polled units",
         [](StepRunHarness& harness) {
             harness.attachIdle({0});
             harness.net.attach(harness.console.context, 1, run_state::kGoingTo);
             // Index 2 is left unattached and causes no message, and neither does the idle unit 0.
             // Both blocking units are named, each with its own reason.
             harness.net.attach(harness.console.context, 3, kRunStateNotPolled);
             harness.setMove(0.0f, 5.0f);
         },
         {"Tarlo 2 is in a run state", "Tarlo 4 is not polled yet"},
         {}},
        {"no unit connected",
         [](StepRunHarness& harness) { harness.setMove(0.0f, 5.0f); },
         {"No Tarlo connected"},
         {}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each row keeps units, messages and sequencer state from leaking into
        // the next case.
        StepRunHarness harness;
        c.setUp(harness);
        harness.sequencer.StartStepping();
        EXPECT_THAT(harness.net.log(), IsEmpty());
        EXPECT_THAT(harness.mainStatuses(), ElementsAreArray(c.statuses));
        EXPECT_THAT(harness.console.reporter.boxes, ElementsAreArray(c.boxes));
        EXPECT_FALSE(harness.stepTimerRunning());
        EXPECT_EQ(harness.sequencer.stepState(), StepState::StepIdle);
    }
}

// Every unit is armed at once; a refusal fails the start, and the units it armed are stopped, so
// none is left running to the move's start.
// The armed units are stopped as the refusal comes, its box still open.
TEST_F(StepSequencerTest, ForwardRunErrorFailsTheStartAndStopsTheArmedUnits) {
    setUpShortContinuousMove();
    // The key is the function pair that the box shows as "Function 1 2", so only unit 1 answers
    // ForwardRun with error 3.
    net.unit(1).errors[{1, 2}] = 3;
    console.reporter.holdBoxes = true;

    sequencer.StartStepping();

    // The refusal by unit 1 does not keep unit 2 from being armed, and the Stop goes to all three
    // units, including the one that refused.
    EXPECT_THAT(net.log(), ElementsAre("0:ForwardRun", "1:ForwardRun", "2:ForwardRun", "0:Stop",
                                       "1:Stop", "2:Stop"));
    EXPECT_THAT(mainStatuses(), ElementsAre("Tarlo 2 error 3\n"));
    EXPECT_THAT(console.reporter.boxes,
                ElementsAre("Function 1 2 Illegal run state\n", "Tarlo 2 not ready to run"));
    EXPECT_FALSE(stepTimerRunning());
    EXPECT_EQ(sequencer.stepState(), StepState::StepIdle);
}

TEST_F(StepSequencerTest, BusyUnitHoldsTheMoveWithoutCommandingAnyUnit) {
    setUpShortContinuousMove();
    // Stopping lasts 5 ticks, so the GotoFrame due at tick 2 is held back at ticks 2, 3 and 4,
    // with one error text each, and goes out at tick 5. Waiting raises no box and does not end the
    // run.
    useUnitsOverTime({.stopTicks = 5});

    sequencer.StartStepping();
    runTicks(4);

    EXPECT_THAT(logOf(0), ElementsAre("ForwardRun", "Stop"));
    EXPECT_THAT(display.statuses(),
                ElementsAre("Move to frame 10 error 3", "Move to frame 10 error 3",
                            "Move to frame 10 error 3"));
    EXPECT_EQ(console.reporter.lastStatus(), "Tarlo 1 is in run state 8");
    EXPECT_THAT(console.reporter.boxes, IsEmpty());

    tick();
    EXPECT_THAT(logOf(0), ElementsAre("ForwardRun", "Stop", "GotoFrame(10)"));
}

TEST_F(StepSequencerTest, GotoGoesToUnitsInGotoReadyAndArrivalWaitsForTheOthers) {
    setUpShortContinuousMove();
    sequencer.StartStepping();
    runTicks(2);
    // Without useUnitsOverTime the run states stay as written here. Unit 1 is left out of Goto
    // Ready so that Goto has a unit to pass over.
    net.unit(0).runState = run_state::kGotoReady;
    net.unit(2).runState = run_state::kGotoReady;
    console.reporter.clear();

    // Covers ticks 3 to 7: Goto is handled at tick 5, then ticks 6 and 7 each find unit 0 not
    // arrived. Only the first such unit is named per tick, so Tarlo 3 does not appear.
    runTicks(5);

    EXPECT_THAT(mainStatuses(),
                ElementsAre("Tarlo 1 sent Goto", "Tarlo 2 state", "Tarlo 3 sent Goto",
                            "Tarlo 1 still moving", "Tarlo 1 still moving"));
    EXPECT_EQ(display.statuses().back(), "Going to frame 10");
    EXPECT_EQ(sequencer.stepState(), StepState::StepWaitArrival);
}

TEST_F(StepSequencerTest, TickFallingDueInsideAMessageBoxIsDropped) {
    setUpShortContinuousMove();
    net.unit(0).errors[{2, 0}] = 5;
    int tickCountInBox = -1;
    console.reporter.whileBoxOpen = [&] {
        // Calls the timer handler again while the outer tick is still inside the box. Had the
        // nested tick been counted, tickCount would read 3 instead of 2.
        sequencer.onTimer(kStepTimerId);
        tickCountInBox = sequencer.tickCount();
    };

    sequencer.StartStepping();
    runTicks(2);

    EXPECT_EQ(tickCountInBox, 2);
    // The refusal's own box, then the box saying the run stopped.
    EXPECT_THAT(logOf(0), ElementsAre("ForwardRun", "Stop", "GotoFrame(10)", "Stop"));
    EXPECT_EQ(console.reporter.boxes.size(), 2u);
}

TEST_F(StepSequencerTest, StopStopsUnitsAndTimerButKeepsTheState) {
    setUpShortContinuousMove();
    useUnitsOverTime({});
    sequencer.StartStepping();
    runTicks(6);
    // Taken at tick 6, when arrival has just been seen, so the comparison after the stop is
    // against a state other than idle.
    const StepState state = sequencer.stepState();

    sequencer.StopStepping();

    EXPECT_THAT(logOf(1), ElementsAre("ForwardRun", "Stop", "GotoFrame(10)", "Goto", "Stop"));
    EXPECT_FALSE(stepTimerRunning());
    EXPECT_EQ(sequencer.stepState(), state);
    EXPECT_EQ(sequencer.settings().continuous, 1);
}

TEST_F(StepSequencerTest, StopKeysEndContinuousModeOnceThePageHasAWindow) {
    setUpShortContinuousMove();
    useUnitsOverTime({});
    // Links the supervisor's stop key to the sequencer, so StopKeyPressed reaches CancelStepping
    // as well as stopping the units.
    console.supervisor.SetStepCanceller([this] { sequencer.CancelStepping(); });
    sequencer.StartStepping();
    runTicks(3);

    // Every stop ends the run's timer; only a page with a window has a Continuous box to clear.
    display.created = false;
    console.supervisor.StopKeyPressed("Esc");
    EXPECT_FALSE(stepTimerRunning());
    EXPECT_EQ(sequencer.settings().continuous, 1);

    display.created = true;
    // Drops the run's commands and those of the first key press, so the final check sees exactly
    // one Stop per unit from the second press, sent although the timer had already ended.
    net.sent.clear();
    console.supervisor.StopKeyPressed("Esc");
    EXPECT_FALSE(stepTimerRunning());
    EXPECT_EQ(sequencer.settings().continuous, 0);
    EXPECT_EQ(display.continuousUnchecked, 1);
    EXPECT_EQ(sequencer.stepState(), StepState::StepSendGoto);
    EXPECT_THAT(net.log(), ElementsAreArray(ToEveryUnit("Stop", {0, 1, 2})));
}

// The status poll runs every 500 ms, while the sequencer's own waits after a command are 250
// and 375 ms. Units here take longer than those waits to stop, to move and to expose: acting on
// the run states reported before the commands would send GotoFrame to stopping units, pass
// over units not yet in Goto Ready, and count exposures still going on. Every phase of the poll
// against the step ticks is tried.
TEST(StepSequencerStaleStatus, StaleRunStatesNeitherLoseAGotoNorCutAnExposure) {
    for (int phase = 0; phase < 4; ++phase) {
        SCOPED_TRACE("poll phase " + std::to_string(phase));
        StepRunHarness harness;
        SetUpShortContinuousMove(harness);
        // A pause of a whole poll period puts the exposure right after a poll.
        harness.sequencer.settings().pauseBeforeTake = 0.5f;
        harness.useUnitsOverTime({.stopTicks = 3, .moveTicks = 6, .exposeTicks = 6});
        harness.pollEveryTicks = 4;
        harness.pollPhase = phase;
        int countedWhileExposing = 0;
        // "Exposed" and "Expose next" mark an exposure counted as finished, while "Expose frame"
        // only announces a start and is ignored. At those moments neither camera unit may still be
        // exposing; each one that is adds 1.
        harness.display.onStatus = [&](std::string_view text) {
            const bool counted = text.starts_with("Exposed") || text.starts_with("Expose next");
            for (int unit : {0, 2}) {
                countedWhileExposing +=
                    counted && harness.net.unit(unit).runState == run_state::kExposing;
            }
        };

        harness.sequencer.StartStepping();
        ASSERT_TRUE(harness.runToEnd());

        EXPECT_THAT(harness.unitsOverTime->refused, IsEmpty());
        EXPECT_EQ(countedWhileExposing, 0);
        EXPECT_THAT(harness.console.reporter.boxes, ElementsAre("Done"));
        // This is the text for a unit that Goto passes over, so its absence shows that unit 0 was
        // in Goto Ready each time Goto was due.
        EXPECT_THAT(harness.mainStatuses(), Not(Contains("Tarlo 1 state")));
        EXPECT_THAT(harness.logOf(2),
                    ElementsAre("ForwardRun", "Stop", "GotoFrame(10)", "Goto", "Expose",
                                "GotoFrame(11)", "Goto", "Expose", "GotoFrame(12)", "Goto"));
    }
}

}  // namespace
}  // namespace orvanta

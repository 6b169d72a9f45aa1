// Every Shoot All, Repeat Run All and step run is a numbered take, recorded once it ends: when its
// units are back, when a stop, a refusal or a lost unit ends it, or with the step run.

#include "console/take_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "console/daily_log_file.h"
#include "pages/control/control_page.h"
#include "tests/pages/step/step_run_harness.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test_support::StepRunHarness;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

// Drives the Control page and the step run over a fake network and checks what the take log makes
// of it, both in the console log and in what it hands the archive. The page, the supervisor and
// the take log share one console context, so a press, a unit's answer and a poll reach the log as
// they would in use. A test attaches units, presses a command, changes what the units report,
// polls and then reads the lines. Two tables of cases cover the ways a take can end, one for the
// All commands and one for the step run.
class RecordingArchive : public TakeArchive {
public:
    // Notes each day it is asked for, so that a test can tell whether the log asks again for a day
    // it already knows.
    int lastTakeNumber(std::chrono::year_month_day day) override {
        daysAsked.push_back(day);
        return lastKept;
    }
    void keep(const Take& take) override { kept.push_back(take); }

    // Set by a test before its first press. keep() leaves it alone, so a second number cannot come
    // from here: with 7 the takes must be 8 and then 9.
    int lastKept = 0;
    std::vector<std::chrono::year_month_day> daysAsked;
    std::vector<Take> kept;
};

// Units over a fake network with the real status poll, the Control page's and the step run's
// commands, and the take log over them.
class TakeLogTest : public ::testing::Test {
protected:
    ConsoleContext& context() { return run_.console.context; }
    // Units count from 0 here and from 1 in the lines: unit 2 stands at frame 30 and shows as
    // Tarlo 3.
    void attach(std::initializer_list<int> units, std::int16_t runState) {
        for (int unit : units) {
            run_.net.attach(context(), unit, runState, 10.0f * static_cast<float>(unit + 1));
        }
    }
    // The units report `runState` at the frame 100 beyond where they were attached.
    void unitsReport(std::initializer_list<int> units, std::int16_t runState) {
        // Only the fake units change; the console learns of it from the next poll they answer. The
        // frame is set from the unit's number and not added to, so unit 1 reports 120 however
        // often this is called.
        for (int unit : units) {
            run_.net.unit(unit).runState = runState;
            run_.net.unit(unit).frame = 10.0f * static_cast<float>(unit + 1) + 100.0f;
        }
    }
    // Unless a reply is held, the answers are in when this returns, so a test can read the lines
    // right after it.
    void poll() { run_.console.supervisor.StatusPoll(); }
    std::vector<std::string> takeLines() const {
        std::vector<std::string> lines;
        for (const LogEntry& entry : run_.console.context.log.entries()) {
            if (entry.kind == LogKind::Take) {
                lines.push_back(entry.text);
            }
        }
        return lines;
    }
    // Counts from the wall time at the moment of the call, so an end time has to be worked out
    // before the test moves the wall time on.
    std::string at(std::chrono::seconds later) const {
        return ClockTime(run_.console.wallTime + later);
    }

    // Must stay the first member: the page and the take log are built from its context and
    // supervisor, and members are destroyed in reverse order. For the same reason the archive
    // comes before the log that points to it.
    StepRunHarness run_;
    ControlPage control_{run_.console.context, run_.console.supervisor};
    RecordingArchive archive_;
    TakeLog takes_{run_.console.context, run_.console.supervisor, &archive_};
};

TEST_F(TakeLogTest, AShootAllEndsOnceAPollAfterItShowsEveryUnitBack) {
    attach({0, 1, 2}, run_state::kShootReady);
    context().unitTable.units[0].label = "Crane A";
    const std::string started = at(0s);
    control_.ShootAll();
    ASSERT_THAT(takes_.takesUnderWay(), SizeIs(1));

    const std::string ended = at(8s);
    run_.console.wallTime += 8s;
    // Unit 2 does not answer the poll in time: the table still shows it in Shoot Ready, as
    // before the shoot, when the pass is told.
    run_.net.unit(1).holdReplies = true;
    unitsReport({0, 1, 2}, 0);
    poll();
    // Lets the held reply run out of time, so the pass finishes with two units back and one
    // unheard. This clock is not the wall time: the end expected below is still 8 s after the
    // start.
    run_.console.clock.advance(1s);
    EXPECT_THAT(takes_.takesUnderWay(), SizeIs(1));
    EXPECT_THAT(takeLines(), IsEmpty());

    run_.net.unit(1).holdReplies = false;
    run_.net.releaseReplies(1);
    poll();
    EXPECT_THAT(takes_.takesUnderWay(), IsEmpty());
    // Unit 0 was attached at 10 and reports 10 + 100, hence "10 to 110". A label follows the
    // unit's number, and a unit without one shows the number alone.
    EXPECT_THAT(takeLines(), ElementsAre("Take 1 Shoot All completed, " + started + " to " + ended +
                                         "; Tarlo 1 Crane A frame 10 to 110, Tarlo 2 frame 20 to "
                                         "120, Tarlo 3 frame 30 to 130"));
    ASSERT_THAT(archive_.kept, SizeIs(1));
    EXPECT_EQ(archive_.kept[0].result, TakeResult::Completed);
    EXPECT_EQ(archive_.kept[0].units[2].frameAtEnd, 130.0f);
}

TEST_F(TakeLogTest, AUnitStillMovingKeepsTheTakeGoing) {
    attach({0, 1}, 0);
    control_.RepeatRunAll();
    // Shoot Ready counts as back too, although the units set out from state 0; only unit 1, still
    // Going To, keeps the take open.
    unitsReport({0}, run_state::kShootReady);
    unitsReport({1}, run_state::kGoingTo);
    poll();
    EXPECT_THAT(takeLines(), IsEmpty());
    unitsReport({1}, run_state::kShootReady);
    poll();
    EXPECT_THAT(takeLines(), ElementsAre(StartsWith("Take 1 Repeat Run All completed, ")));
}

// How a Shoot All or a Repeat Run All ends other than with its units back.
struct EndCase {
    const char* name;
    std::function<void(StepRunHarness&, ControlPage&)> press;
    // The state the units are attached in. It has to suit the command pressed, or the press is
    // refused and no take begins.
    std::int16_t runState;
    std::function<void(StepRunHarness&, ControlPage&)> during;
    // How the line begins, up to the comma before the times; the test adds that comma, so a longer
    // reason does not pass for this one.
    const char* ended;
    TakeResult result;
};

// GoogleTest finds this by the argument's type and uses it in failure messages; without it the row
// would be printed as raw bytes.
void PrintTo(const EndCase& row, std::ostream* out) {
    *out << row.name;
}

const EndCase kEnds[] = {
    {"EscKey", [](StepRunHarness&, ControlPage& page) { page.RepeatRunAll(); }, 0,
     [](StepRunHarness& run, ControlPage&) { run.console.supervisor.StopKeyPressed("Esc key"); },
     "Take 1 Repeat Run All stopped by Esc key", TakeResult::Stopped},
    {"StopOfOneUnit", [](StepRunHarness&, ControlPage& page) { page.ShootAll(); },
     run_state::kShootReady, [](StepRunHarness&, ControlPage& page) { page.StopUnit(1); },
     "Take 1 Shoot All stopped by Stop (Control page)", TakeResult::Stopped},
    {"RefusedByAUnit",
     [](StepRunHarness& run, ControlPage& page) {
         // Set before the press, so the unit refuses the command itself. The take is then over
         // before `during` comes, which has nothing left to do.
         run.net.unit(1).errors[{1, 1}] = 3;
         page.ShootAll();
     },
     run_state::kShootReady, [](StepRunHarness&, ControlPage&) {},
     "Take 1 Shoot All refused by Tarlo 2 Jib", TakeResult::Refused},
    {"LinkLost", [](StepRunHarness&, ControlPage& page) { page.ShootAll(); },
     run_state::kShootReady,
     [](StepRunHarness& run, ControlPage&) {
         run.net.closeByUnit(2);
         // Polled here because the test looks for takes under way before its own poll.
         run.console.supervisor.StatusPoll();
     },
     "Take 1 Shoot All failed: Tarlo 3 link lost", TakeResult::Failed},
    {"Disconnected", [](StepRunHarness&, ControlPage& page) { page.RepeatRunAll(); }, 0,
     [](StepRunHarness& run, ControlPage&) {
         run.console.supervisor.DisconnectUnit(2);
         run.console.supervisor.StatusPoll();
     },
     "Take 1 Repeat Run All failed: Tarlo 3 disconnected", TakeResult::Failed},
};

class TakeEnds : public TakeLogTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(TakeEnds, TheTakeEndsAtOnceSayingHow) {
    const EndCase& c = GetParam();
    attach({0, 1, 2}, c.runState);
    context().unitTable.units[1].label = "Jib";
    c.press(run_, control_);
    c.during(run_, control_);
    EXPECT_THAT(takes_.takesUnderWay(), IsEmpty());
    // A take can be over and not yet recorded: the line of a stopped one waits for a poll that
    // shows its units at rest.
    poll();
    EXPECT_THAT(takeLines(), ElementsAre(StartsWith(std::string(c.ended) + ", ")));
    ASSERT_THAT(archive_.kept, SizeIs(1));
    EXPECT_EQ(archive_.kept[0].result, c.result);
    // Nothing more is recorded of it when its units are back.
    unitsReport({0, 1}, 0);
    poll();
    EXPECT_THAT(archive_.kept, SizeIs(1));
}

INSTANTIATE_TEST_SUITE_P(Ends, TakeEnds, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<EndCase>& row) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold only letters, digits and underscores.
                             return std::string(row.param.name);
                         });

TEST_F(TakeLogTest, NumbersGoOnFromTheDaysLastTakeAndARefusedPressIsNoTake) {
    archive_.lastKept = 7;
    attach({0, 1}, 0);
    control_.ShootAll();  // Refused: no unit is in Shoot Ready.
    control_.RepeatRunAll();
    run_.console.supervisor.StopKeyPressed("Esc key");
    control_.RepeatRunAll();
    run_.console.supervisor.StopKeyPressed("Space key");
    poll();
    // The refused Shoot All has used up no number: the first take is 7 + 1.
    EXPECT_THAT(takeLines(), ElementsAre(StartsWith("Take 8 Repeat Run All stopped by Esc key"),
                                         StartsWith("Take 9 Repeat Run All stopped by Space key")));
    EXPECT_THAT(archive_.daysAsked, ElementsAre(LocalDay(run_.console.wallTime)));
}

TEST_F(TakeLogTest, AStoppedTakeEndsAtTheStopWithTheFramesItsUnitsCameToRestAt) {
    attach({0, 1}, 0);
    const std::string pressed = at(0s);
    control_.RepeatRunAll();
    unitsReport({0, 1}, run_state::kGoingTo);
    poll();
    run_.console.supervisor.StopKeyPressed("Esc key");
    // Moved on after the stop, so that a take ended at rest instead of at the stop would show a
    // later end time.
    run_.console.wallTime += 2s;
    unitsReport({0, 1}, run_state::kStopping);
    poll();
    EXPECT_THAT(takeLines(), IsEmpty());
    unitsReport({0, 1}, 0);
    // Has to follow unitsReport, which has just set this frame to 120.
    run_.net.unit(1).frame = 87.5f;
    poll();
    EXPECT_THAT(takeLines(),
                ElementsAre("Take 1 Repeat Run All stopped by Esc key, " + pressed + " to " +
                            pressed + "; Tarlo 1 frame 10 to 110, Tarlo 2 frame 20 to 87.5"));

    // A unit that does not come to rest holds the record back only so long.
    control_.RepeatRunAll();
    run_.console.supervisor.StopKeyPressed("Esc key");
    unitsReport({0, 1}, run_state::kStopping);
    poll();
    // Running out the limit writes nothing by itself; the next poll does, though both units still
    // report Stopping.
    run_.console.clock.advance(TakeLog::kRestLimit);
    EXPECT_THAT(takeLines(), SizeIs(1));
    poll();
    EXPECT_THAT(takeLines(), ElementsAre(StartsWith("Take 1 "), StartsWith("Take 2 ")));
}

// Units 1..3 over time, continuous, cameras on units 1 and 3, frames 10..14.
void SetUpStepRun(StepRunHarness& run) {
    run.attachIdle({0, 1, 2});
    run.setMove(10.0f, 14.0f);
    StepSettings& settings = run.sequencer.settings();
    settings.continuous = 1;
    // Indexes 0 and 2 are units 1 and 3. Unit 2 has no camera but still belongs to the take, which
    // is kept with three units.
    settings.hasCamera[0] = 1;
    settings.hasCamera[2] = 1;
    run.useUnitsOverTime({.stopTicks = 2, .moveTicks = 3, .exposeTicks = 2});
}

struct StepEndCase {
    const char* name;
    // The Step Status text after which `interrupt` comes; none for a run left to its end.
    const char* at;
    // Called only when `at` is set, so the empty one in the Done row never runs.
    std::function<void(StepRunHarness&)> interrupt;
    const char* ended;
};

void PrintTo(const StepEndCase& row, std::ostream* out) {
    *out << row.name;
}

// Frame 12 is halfway from 10 to 14, so an interruption finds frames already behind the run and
// others still to come.
const StepEndCase kStepEnds[] = {
    {"Done", nullptr, [](StepRunHarness&) {}, "Take 1 Step run completed"},
    {"EscKey", "Going to frame 12",
     [](StepRunHarness& run) { run.console.supervisor.StopKeyPressed("Esc key"); },
     "Take 1 Step run stopped by Esc key"},
    {"StopOfOneUnit", "Going to frame 12",
     [](StepRunHarness& run) { run.console.supervisor.StopUnits({1}, "Stop (Control page)"); },
     "Take 1 Step run stopped by Stop (Control page)"},
    {"ExecuteAgain", "Ready for frame 12",
     [](StepRunHarness& run) { run.sequencer.StartStepping(); },
     "Take 1 Step run stopped by Execute"},
    {"ExposeRefused", "Ready for frame 12",
     [](StepRunHarness& run) {
         // Set only once the run stands at frame 12, so arming has already gone through; unit 2 is
         // one of the two with a camera.
         run.net.unit(2).errors[{1, 9}] = 3;
     },
     "Take 1 Step run refused by Tarlo 3"},
    {"LinkLost", "Going to frame 12", [](StepRunHarness& run) { run.net.closeByUnit(1); },
     "Take 1 Step run failed: Tarlo 2 link lost"},
};

class StepRunTakeEnds : public TakeLogTest, public ::testing::WithParamInterface<StepEndCase> {};

TEST_P(StepRunTakeEnds, TheRunsEndEndsItsTake) {
    const StepEndCase& c = GetParam();
    SetUpStepRun(run_);
    run_.sequencer.StartStepping();
    ASSERT_THAT(takes_.takesUnderWay(), SizeIs(1));
    if (c.at != nullptr) {
        ASSERT_TRUE(run_.runUntilShown(c.at));
        c.interrupt(run_);
    }
    run_.runToEnd();
    // Leaves time for a record that comes only after the run itself has ended.
    run_.runTicks(8);
    // An assertion that stops the test, since front() on an empty list is undefined.
    ASSERT_THAT(takeLines(), ::testing::Not(IsEmpty()));
    // Only the first line is compared; a row passes whatever takes follow it.
    EXPECT_THAT(takeLines().front(), StartsWith(std::string(c.ended) + ", "));
    EXPECT_THAT(archive_.kept.front().units, SizeIs(3));
}

INSTANTIATE_TEST_SUITE_P(Ends, StepRunTakeEnds, ::testing::ValuesIn(kStepEnds),
                         [](const ::testing::TestParamInfo<StepEndCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(TakeLogTest, AStepRunWhoseArmingIsRefusedIsARefusedTakeAndAResumeIsATakeOfItsOwn) {
    SetUpStepRun(run_);
    run_.net.unit(1).errors[{1, 2}] = 3;
    run_.sequencer.StartStepping();
    // Unlike a press the console refuses, this one reached the units, so it is a take and uses up
    // number 1.
    EXPECT_THAT(takes_.takesUnderWay(), IsEmpty());
    run_.net.unit(1).errors.clear();
    run_.runTicks(4);

    run_.sequencer.StartStepping();
    ASSERT_TRUE(run_.runUntilShown("Going to frame 12"));
    // Ends take 2. Resuming does not reopen it but begins take 3, whose line says "resumed".
    run_.sequencer.StopStepping();
    run_.runTicks(4);
    run_.sequencer.ResumeStepping();
    ASSERT_TRUE(run_.runToEnd());
    EXPECT_THAT(takeLines(), ElementsAre(StartsWith("Take 1 Step run refused by Tarlo 2, "),
                                         StartsWith("Take 2 Step run stopped by "),
                                         StartsWith("Take 3 Step run resumed completed, ")));
}

}  // namespace
}  // namespace orvanta

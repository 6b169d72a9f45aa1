// The machine-state bar's state: what moves, the last stop until the next motion command, the
// messages of the last ten seconds and the alarms that stay until the operator acknowledges them.

#include "console/machine_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "pages/control/control_page.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/log_texts.h"

namespace orvanta {
namespace {

using std::chrono::milliseconds;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

struct RangesCase {
    std::vector<int> units;
    const char* shown;
};

void PrintTo(const RangesCase& row, std::ostream* out) {
    *out << '"' << row.shown << '"';
}

class UnitRangesTest : public ::testing::TestWithParam<RangesCase> {};

TEST_P(UnitRangesTest, NumbersUnitsAsTheOperatorDoesWithRunsOfThreeOrMoreJoined) {
    EXPECT_EQ(UnitListText(GetParam().units, {.ranges = true}), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Ranges, UnitRangesTest,
                         ::testing::Values(RangesCase{{}, ""},
                                           RangesCase{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "1-10"},
                                           RangesCase{{1, 0}, "1, 2"},
                                           RangesCase{{0, 1, 2, 4, 6, 7, 8, 9}, "1-3, 5, 7-10"},
                                           RangesCase{{5}, "6"}),
                         [](const ::testing::TestParamInfo<RangesCase>& row) {
                             std::string name = "Shown_";
                             for (const char c : std::string(row.param.shown)) {
                                 name += std::isdigit(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return row.param.units.empty() ? std::string("NoUnit") : name;
                         });

TEST(UnitListText, ListsUnitsInTheirOrderWithTheirNamesWhenAsked) {
    UnitTable table;
    table.units[2].label = "Crane A";
    table.units[6].label = "Dolly";
    EXPECT_EQ(UnitListText({2, 4, 6}), "Tarlo 3, 5, 7");
    EXPECT_EQ(UnitListText({6, 2, 4}, {.names = &table}), "Tarlo 7 Dolly, 3 Crane A, 5");
    EXPECT_EQ(UnitListText({}), "");
}

class SilentControlPageView : public ControlPageView {
public:
    void setGotoFrameText(std::string_view) override {}
};

// Units 1 to 3 on the fake network, standing idle and answering on the next turn of the event
// loop (settle), with the state of the bar and the Control page.
class MachineStateTest : public ::testing::Test {
protected:
    MachineStateTest() {
        for (int unit = 0; unit < 3; ++unit) {
            net_.attach(harness_.context, unit);
        }
        net_.answerOnLaterTurn(harness_.clock);
        control_.Initialise(controlView_);
    }

    std::string now() const { return ClockTime(harness_.wallTime); }
    std::vector<std::string> alarmTexts() const {
        std::vector<std::string> texts;
        for (const MachineState::Alarm& alarm : state_.alarms()) {
            texts.push_back(alarm.text);
        }
        return texts;
    }
    void runState(int unit, std::int16_t state) {
        harness_.context.unitTable.units[unit].runState = state;
    }
    void settle() { harness_.clock.advance(milliseconds(0)); }

    test_support::FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    SilentControlPageView controlView_;
    ControlPage control_{harness_.context, harness_.supervisor};
    MachineState state_{harness_.context};
};

TEST_F(MachineStateTest, SummaryCountsTheMovingUnitsAndNamesWhatRunsAndTheSpeedSent) {
    EXPECT_EQ(state_.summary(), "Moving 0/3 \u00b7 Shoot ready 0/3");
    EXPECT_FALSE(state_.moving());

    runState(0, run_state::kRunning);
    runState(2, run_state::kGoingTo);
    state_.setActivity({.stepRun = "Step run frame 12 of 50", .syncMaster = 2, .following = true});
    harness_.context.speedPercent = 30;
    harness_.supervisor.StepSpeed(-1);
    EXPECT_EQ(state_.summary(),
              "Moving 2/3 \u00b7 Shoot ready 0/3 \u00b7 Step run frame 12 of 50 \u00b7 Following "
              "master 3 \u00b7 Speed 20 %");
    EXPECT_TRUE(state_.moving());
    EXPECT_THAT(test_support::LogTexts(harness_.context.log),
                Contains("Speed 20 % sent to every unit (minus key)"));

    for (int unit = 0; unit < 3; ++unit) {
        harness_.supervisor.DisconnectUnit(unit);
    }
    state_.setActivity({});
    EXPECT_EQ(state_.summary(), "No unit connected \u00b7 Speed 20 %");
}

// Browse mode at speed 0 is no motion: a unit counts as moving when its current state or frame
// says it moves, and a unit whose latest poll went unanswered in time is stale, not moving.
TEST_F(MachineStateTest, OnlyUnitsWhoseCurrentStateOrFrameMovesCountAsMoving) {
    const auto poll = [this] {
        harness_.supervisor.StatusPoll();
        settle();
    };
    for (int unit = 0; unit < 3; ++unit) {
        net_.unit(unit).runState = run_state::kBrowsing;
    }
    poll();
    EXPECT_EQ(state_.summary(), "Moving 0/3 \u00b7 Shoot ready 0/3");
    EXPECT_FALSE(state_.moving());

    net_.unit(1).frame = 5.0f;
    poll();
    EXPECT_EQ(state_.summary(), "Moving 1/3 \u00b7 Shoot ready 0/3");

    net_.unit(1).frame = 10.0f;
    net_.unit(2).runState = run_state::kRunning;
    net_.unit(2).holdReplies = true;
    harness_.clock.advance(milliseconds(kStatusPollPeriodMs));
    poll();
    harness_.clock.advance(kReplyTimeout);
    EXPECT_EQ(state_.summary(), "Moving 1/3 \u00b7 Stale: 3 \u00b7 Shoot ready 0/3");
}

// Units out of the take are counted only while there are any; texts about a unit name it as the
// operator does, with its name.
TEST_F(MachineStateTest, TheBarCountsTheTakeAndNamesTheUnits) {
    harness_.context.unitTable.units[0].label = "Crane A";
    harness_.supervisor.SetInTake(2, false);
    EXPECT_EQ(state_.summary(), "Moving 0/3 \u00b7 In take 2/3 \u00b7 Shoot ready 0/2");
    EXPECT_THAT(state_.messages(), ElementsAre("Tarlo 3 out of the take"));
    harness_.supervisor.SetInTake(2, true);
    EXPECT_EQ(state_.summary(), "Moving 0/3 \u00b7 Shoot ready 0/3");

    net_.unit(0).errors[{1, 2}] = 3;
    net_.unit(2).errors[{1, 2}] = 3;
    control_.ForwardRunAll();
    settle();
    net_.closeByUnit(0);
    settle();
    EXPECT_THAT(alarmTexts(),
                ElementsAre(now() + " Forward Run All stopped: Tarlo 1 Crane A refused - Illegal "
                                    "run state",
                            now() + " Forward Run All: refused by Tarlo 1 Crane A, 3",
                            now() + " Tarlo 1 Crane A: Lost: the connection was closed or reset"));
}

// The confirmation names the key, the time and the units, and those the stop did not reach; a
// refused command leaves it, the next command sent ends it. A unit counts as reached once it
// answers the stop.
TEST_F(MachineStateTest, AStopIsConfirmedUntilTheNextMotionCommand) {
    EXPECT_EQ(state_.stopConfirmation(), "");
    harness_.supervisor.StopKeyPressed("Esc key");
    EXPECT_EQ(state_.stopConfirmation(), "Stopped " + now() + " (Esc): no answer yet: 1-3");
    EXPECT_THAT(state_.messages(), IsEmpty()) << "the stop's log line is the confirmation";
    settle();
    EXPECT_EQ(state_.stopConfirmation(), "Stopped " + now() + " (Esc): acknowledged by 1-3");

    // A unit hung since before the stop has had it written, and is not told as reached.
    net_.unit(1).holdReplies = true;
    harness_.supervisor.StopKeyPressed("Esc key");
    settle();
    EXPECT_EQ(state_.stopConfirmation(),
              "Stopped " + now() + " (Esc): no answer yet: 2; acknowledged by 1, 3");
    net_.unit(1).holdReplies = false;
    net_.releaseReplies(1);
    settle();
    EXPECT_EQ(state_.stopConfirmation(), "Stopped " + now() + " (Esc): acknowledged by 1-3");

    net_.closeByUnit(1);
    settle();
    control_.AllStop();
    settle();
    EXPECT_EQ(state_.stopConfirmation(),
              "Stopped " + now() + " (Stop All): not reached: 2; acknowledged by 1, 3");

    runState(0, run_state::kRunning);
    control_.ShootAll();  // refused: no unit is ready
    EXPECT_THAT(state_.stopConfirmation(), HasSubstr("Stopped"));

    runState(0, 0);
    harness_.supervisor.DisconnectUnit(1);
    settle();
    control_.ForwardRunAll();
    settle();
    EXPECT_EQ(state_.stopConfirmation(), "");

    harness_.supervisor.StopKeyPressed("Esc key");
    MachineState::Activity jogging;
    jogging.jogging = true;
    state_.setActivity(jogging);
    EXPECT_EQ(state_.stopConfirmation(), "");
}

// Lost, not answering and owed stops are alarms of their unit: renewed rather than repeated,
// marked when they end, and gone only when acknowledged. Refusals name every refusing unit.
TEST_F(MachineStateTest, AlarmsStayUntilAcknowledged) {
    net_.closeByUnit(1);
    settle();
    harness_.supervisor.StopKeyPressed("Esc key");
    settle();
    runState(0, run_state::kRunning);
    runState(2, run_state::kRunning);
    control_.ShootAll();
    const std::string refused =
        " Shoot All refused: 0/3 ready - Tarlo 1 Running, Tarlo 2 lost, Tarlo 3 Running";
    EXPECT_THAT(
        alarmTexts(),
        ElementsAre(now() + " Tarlo 2: Lost: the connection was closed or reset",
                    now() + " Tarlo 2: Stop owed since " + now() + " (Esc key)", now() + refused));

    harness_.supervisor.DisconnectUnit(1);
    EXPECT_THAT(alarmTexts()[0], HasSubstr("(disconnected at " + now() + ")"));
    // The unit never got that Stop: it was forgotten, not acknowledged.
    EXPECT_THAT(alarmTexts()[1], HasSubstr("(stop forgotten at " + now() + ")"));
    EXPECT_EQ(state_.alarms().size(), 3u);  // ended, still shown

    state_.acknowledgeAlarms();
    EXPECT_THAT(state_.alarms(), IsEmpty());
    const std::vector<std::string> log = test_support::LogTexts(harness_.context.log);
    EXPECT_THAT(log, Contains("Alarm: " + now() + refused));
    EXPECT_THAT(log, Contains("Alarms acknowledged: 3"));
}

// A command sent that some units refused, did not get or did not answer in time is half done:
// every such unit is named.
TEST_F(MachineStateTest, AHalfDoneAllCommandNamesEveryUnitLeftOut) {
    net_.unit(0).errors[{1, 2}] = 3;
    net_.unit(2).errors[{1, 2}] = 3;
    control_.ForwardRunAll();
    settle();
    EXPECT_THAT(alarmTexts(), Contains(now() + " Forward Run All: refused by Tarlo 1, 3"));

    net_.unit(1).holdReplies = true;
    control_.ForwardRunAll();
    harness_.clock.advance(kReplyTimeout);
    EXPECT_THAT(alarmTexts(),
                Contains(now() + " Forward Run All: refused by Tarlo 1, 3; no answer in time: "
                                 "Tarlo 2"));
}

// Messages stay ten seconds however many come after them; the poll's run-state text is none,
// told by its kind: a message that only begins like it, or like an alarm's log line, is one.
TEST_F(MachineStateTest, MessagesStayTenSecondsAndThePollsTextIsNone) {
    StatusPrintf(harness_.context.reporter, "Tarlo 10 is not ready");
    harness_.clock.advance(milliseconds(600));
    harness_.context.reporter.showPollStatus("Tarlo Status 0\n");
    StatusPrintf(harness_.context.reporter, "Settings saved to a.ini");
    EXPECT_THAT(state_.messages(), ElementsAre("Tarlo 10 is not ready", "Settings saved to a.ini"));

    harness_.clock.advance(milliseconds(9399));
    EXPECT_THAT(state_.messages(), Contains("Tarlo 10 is not ready"));
    harness_.clock.advance(milliseconds(1));
    EXPECT_THAT(state_.messages(), ElementsAre("Settings saved to a.ini"));
    harness_.clock.advance(milliseconds(600));
    EXPECT_THAT(state_.messages(), IsEmpty());
}

// A message said again while it still shows is shown once, as the newest, its ten seconds
// counted from its latest saying.
TEST_F(MachineStateTest, AMessageSaidAgainIsShownOnceAsTheNewest) {
    StatusPrintf(harness_.context.reporter, "Tarlo 3 is not ready");
    StatusPrintf(harness_.context.reporter, "Settings saved to a.ini");
    harness_.clock.advance(milliseconds(5000));
    StatusPrintf(harness_.context.reporter, "Tarlo 3 is not ready");
    EXPECT_THAT(state_.messages(), ElementsAre("Settings saved to a.ini", "Tarlo 3 is not ready"));
    harness_.clock.advance(milliseconds(6000));
    EXPECT_THAT(state_.messages(), ElementsAre("Tarlo 3 is not ready"));
}

TEST_F(MachineStateTest, AMessageIsToldByItsKindNotByHowItsTextBegins) {
    StatusPrintf(harness_.context.reporter, "Tarlo Status of the rigs saved");
    harness_.context.log.add("Alarm: a settings line named so");
    harness_.context.reporter.showPollStatus("Tarlo Status 3\n");
    EXPECT_THAT(state_.messages(),
                ElementsAre("Tarlo Status of the rigs saved", "Alarm: a settings line named so"));
}

// Events a remote surface can listen to as well: a unit that stops answering and comes back.
TEST_F(MachineStateTest, AUnitNotAnsweringRaisesAnAlarmThatEndsWhenItAnswers) {
    std::vector<UnitEvent::Kind> heard;
    UnitEvents::Subscription listening = harness_.context.unitEvents.listen(
        [&heard](const UnitEvent& event) { heard.push_back(event.kind); });
    harness_.supervisor.StatusPoll();
    net_.unit(1).holdReplies = true;
    for (int poll = 0; poll < 4; ++poll) {
        harness_.supervisor.StatusPoll();
        harness_.clock.advance(harness_.context.link(1).replyTimeout);
    }
    EXPECT_THAT(alarmTexts(), Contains(HasSubstr("Tarlo 2: Not answering")));
    EXPECT_TRUE(harness_.stripView.alarms[1]);

    net_.unit(1).holdReplies = false;
    net_.releaseReplies(1);
    harness_.supervisor.StatusPoll();
    settle();
    EXPECT_THAT(heard, ElementsAre(UnitEvent::Kind::NotAnswering, UnitEvent::Kind::Back));
    EXPECT_FALSE(harness_.stripView.alarms[1]);
    EXPECT_THAT(alarmTexts(), Contains(HasSubstr("(back at ")));
    EXPECT_THAT(alarmTexts(), Not(IsEmpty()));
}

// An alarm is active or cleared, and unacknowledged or acknowledged (ISA-18.2): Acknowledge
// changes only the second. Acknowledged while its unit still does not answer, the alarm stays;
// cleared before Acknowledge, it stays until then; both cleared and acknowledged, it goes. A unit
// that stops answering again while its alarm still shows renews that one alarm.
class AlarmStateTest : public MachineStateTest {
protected:
    void stopAnswering(int unit) {
        harness_.supervisor.StatusPoll();
        settle();
        net_.unit(unit).holdReplies = true;
        for (int poll = 0; poll < 4; ++poll) {
            harness_.supervisor.StatusPoll();
            harness_.clock.advance(kReplyTimeout);
        }
    }
    void answerAgain(int unit) {
        net_.unit(unit).holdReplies = false;
        net_.releaseReplies(unit);
        harness_.supervisor.StatusPoll();
        settle();
    }
    // "active, unacknowledged" for each alarm, oldest first.
    std::vector<std::string> states() const {
        std::vector<std::string> shown;
        for (const MachineState::Alarm& alarm : state_.alarms()) {
            shown.push_back(std::string(alarm.active ? "active" : "cleared") + ", " +
                            (alarm.acknowledged ? "acknowledged" : "unacknowledged"));
        }
        return shown;
    }
};

TEST_F(AlarmStateTest, AcknowledgeChangesOnlyTheAcknowledgementAndAStandingAlarmStays) {
    stopAnswering(1);
    EXPECT_THAT(states(), ElementsAre("active, unacknowledged"));
    EXPECT_EQ(state_.unacknowledgedAlarms(), 1);
    EXPECT_THAT(state_.messages(), Not(Contains(HasSubstr("Not answering"))))
        << "an alarm is not a message as well";

    state_.acknowledgeAlarms();
    EXPECT_THAT(states(), ElementsAre("active, acknowledged"));
    EXPECT_THAT(alarmTexts(), ElementsAre(HasSubstr("Tarlo 2: Not answering")));
    EXPECT_EQ(state_.unacknowledgedAlarms(), 0);
    state_.acknowledgeAlarms();  // nothing waits: nothing is logged
    const std::vector<std::string> log = test_support::LogTexts(harness_.context.log);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Alarms acknowledged: 1"), 1);

    answerAgain(1);
    EXPECT_THAT(state_.alarms(), IsEmpty()) << "cleared and acknowledged, it goes";
}

TEST_F(AlarmStateTest, AClearedAlarmStaysUntilAcknowledgedAndAReturnRenewsIt) {
    stopAnswering(1);
    answerAgain(1);
    EXPECT_THAT(states(), ElementsAre("cleared, unacknowledged"));
    EXPECT_THAT(alarmTexts(), ElementsAre(HasSubstr("(back at " + now() + ")")));

    stopAnswering(1);
    EXPECT_THAT(states(), ElementsAre("active, unacknowledged"));
    EXPECT_THAT(alarmTexts(), ElementsAre(Not(HasSubstr("back at"))));

    answerAgain(1);
    state_.acknowledgeAlarms();
    EXPECT_THAT(state_.alarms(), IsEmpty());
}

// A command's refusal is an event: cleared as it is raised, it stays until acknowledged.
TEST_F(AlarmStateTest, ARefusalIsClearedAtOnceAndStaysUntilAcknowledged) {
    net_.unit(0).errors[{1, 2}] = 3;
    control_.ForwardRunAll();
    settle();
    ASSERT_THAT(states(), Not(IsEmpty()));
    for (const std::string& shown : states()) {
        EXPECT_EQ(shown, "cleared, unacknowledged");
    }
    state_.acknowledgeAlarms();
    EXPECT_THAT(state_.alarms(), IsEmpty());
}

// A unit the console could not open (at start-up, or at a press of Open) is an alarm of its own
// until it is connected.
TEST_F(AlarmStateTest, AUnitRefusedWhenOpenedIsAnAlarmUntilItConnects) {
    UnitDestination destination;
    destination.address = kLocalAddress;
    net_.connectError = wsa_error::kConnectionRefused;
    harness_.supervisor.Open(3, destination);
    settle();
    EXPECT_THAT(alarmTexts(), ElementsAre(now() + " Tarlo 4: Not opened: Refused"));
    EXPECT_THAT(states(), ElementsAre("active, unacknowledged"));

    net_.connectError = 0;
    harness_.supervisor.Open(3, destination);
    settle();
    EXPECT_THAT(alarmTexts(),
                ElementsAre(now() + " Tarlo 4: Not opened: Refused (back at " + now() + ")"));
    EXPECT_THAT(states(), ElementsAre("cleared, unacknowledged"));
}

struct PollRefusalCase {
    const char* name;
    std::pair<int, int> refused;
    const char* text;
};

void PrintTo(const PollRefusalCase& row, std::ostream* out) {
    *out << row.name;
}

class PollRefusalTest : public MachineStateTest,
                        public ::testing::WithParamInterface<PollRefusalCase> {
protected:
    void polls(int times) {
        for (int poll = 0; poll < times; ++poll) {
            harness_.supervisor.StatusPoll();
            settle();
        }
    }
    std::vector<LogEntry> linesOf(const std::string& text) const {
        std::vector<LogEntry> lines;
        for (const LogEntry& entry : harness_.context.log.entries()) {
            if (entry.text == text) {
                lines.push_back(entry);
            }
        }
        return lines;
    }
};

// One refusal is a box, as any command's; refusals in a row are then one alarm of the unit,
// raised and logged once, standing until a poll is answered again, with no box at every poll.
TEST_P(PollRefusalTest, ARefusalThatRepeatsRaisesOneBoxAndThenOneAlarmUntilAPollIsAnswered) {
    const std::string refusal = GetParam().text;
    const std::string pollsRefused = "Polls refused: " + refusal;
    net_.unit(1).errors[GetParam().refused] = 3;
    polls(1);
    net_.unit(1).errors.clear();
    polls(1);
    net_.unit(1).errors[GetParam().refused] = 3;
    polls(1);
    EXPECT_EQ(harness_.reporter.boxes, std::vector<std::string>(2, refusal + "\n"));
    EXPECT_THAT(alarmTexts(), IsEmpty());

    polls(6);
    EXPECT_EQ(harness_.reporter.boxes.size(), 2u);
    EXPECT_THAT(alarmTexts(), ElementsAre(now() + " Tarlo 2: " + pollsRefused));

    net_.unit(1).errors.clear();
    polls(3);
    EXPECT_THAT(alarmTexts(),
                ElementsAre(now() + " Tarlo 2: " + pollsRefused + " (answered at " + now() + ")"));
    for (const std::string& text : {pollsRefused, std::string("Polls answered again")}) {
        const std::vector<LogEntry> lines = linesOf(text);
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_EQ(lines[0].unit, 1) << text;
    }
    EXPECT_EQ(harness_.reporter.boxes.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    StatusAndFrame, PollRefusalTest,
    ::testing::Values(PollRefusalCase{"GetStatus", {3, 1}, "Function 3 1 Illegal run state"},
                      PollRefusalCase{"GetFrame", {3, 6}, "Function 3 6 Illegal run state"}),
    [](const ::testing::TestParamInfo<PollRefusalCase>& row) {
        return std::string(row.param.name);
    });

// A unit disconnected while it refuses its polls ends the alarm; opened again, its first
// refusal is a box once more.
TEST_F(MachineStateTest, ADisconnectEndsThePollRefusalAlarm) {
    net_.unit(1).errors[{3, 6}] = 3;
    for (int poll = 0; poll < 3; ++poll) {
        harness_.supervisor.StatusPoll();
        settle();
    }
    ASSERT_EQ(harness_.reporter.boxes.size(), 1u);
    harness_.supervisor.DisconnectUnit(1);
    EXPECT_THAT(alarmTexts(), Contains(HasSubstr("Polls refused: Function 3 6 Illegal run state "
                                                 "(disconnected at ")));
    net_.attach(harness_.context, 1);
    harness_.supervisor.StatusPoll();
    settle();
    EXPECT_EQ(harness_.reporter.boxes.size(), 2u);
}

}  // namespace
}  // namespace orvanta

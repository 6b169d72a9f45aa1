#include "console/take_readiness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "console/machine_state.h"
#include "console/things_in_motion.h"
#include "pages/browse/browse_page.h"
#include "pages/control/control_page.h"
#include "pages/step/step_page.h"
#include "tests/pages/step/recording_step_page_view.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/log_texts.h"

namespace orvanta {
namespace {

using std::chrono::milliseconds;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class SilentControlPageView : public ControlPageView {
public:
    void setGotoFrameText(std::string_view) override {}
};

// Three units standing ready for each page's main command; each case spoils the take in one way.
class TakeReadinessTest : public ::testing::Test {
public:
    TakeReadinessTest() {
        control_.Initialise(controlView_);
        step_.InitialiseView(stepView_, 600);
        step_.sequencer().settings().moveStart = 0.0f;
        step_.sequencer().settings().moveEnd = 20.0f;
    }

    void attachUnits(std::int16_t runState) {
        for (int unit = 0; unit < 3; ++unit) {
            net_.attach(harness_.context, unit, runState);
        }
    }
    UnitSlot& slot(int unit) { return harness_.context.unitTable.units[unit]; }
    // The outcome `press` told its caller.
    CommandOutcome pressed(const std::function<void(OutcomeHandler)>& press) {
        CommandOutcome told;
        press([&told](const CommandOutcome& outcome) { told = outcome; });
        return told;
    }

    test_support::FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    SilentControlPageView controlView_;
    ControlPage control_{harness_.context, harness_.supervisor};
    test_support::ManualTimerService pageTimers_;
    StepPage step_{harness_.context, harness_.supervisor, pageTimers_};
    test_support::RecordingStepPageView stepView_;
    BrowsePage browse_{harness_.context, harness_.supervisor, pageTimers_};
    MachineState state_{harness_.context};
};

struct SpoiltTake {
    const char* name;
    std::function<void(TakeReadinessTest&)> spoil;
    const char* why;         // as the refusal names unit 2
    const char* statusLine;  // the status line's last text
};

void PrintTo(const SpoiltTake& row, std::ostream* out) {
    *out << row.name;
}

class TakeReadinessSpoilt : public TakeReadinessTest,
                            public ::testing::WithParamInterface<SpoiltTake> {};

// Shoot All with units 1 and 3 in Shoot Ready: one fault of unit 2 holds the whole take back,
// and nothing is written to any unit.
TEST_P(TakeReadinessSpoilt, NothingIsWrittenAndTheRefusalNamesTheUnit) {
    attachUnits(run_state::kShootReady);
    GetParam().spoil(*this);
    net_.sent.clear();

    const CommandOutcome told = pressed([this](const OutcomeHandler& h) { control_.ShootAll(h); });

    EXPECT_THAT(net_.log(), IsEmpty());
    EXPECT_FALSE(told.sent);
    EXPECT_EQ(told.text, std::string("Shoot All refused: 2/3 ready - Tarlo 2 ") + GetParam().why);
    EXPECT_EQ(harness_.reporter.statuses.back(), GetParam().statusLine);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TakeReadinessSpoilt,
    ::testing::Values(
        SpoiltTake{"WrongState", [](TakeReadinessTest& world) { world.slot(1).runState = 7; },
                   "Running", "Tarlo 2 is not ready"},
        SpoiltTake{"NeverPolled",
                   [](TakeReadinessTest& world) { world.slot(1).runState = kRunStateNotPolled; },
                   "not polled yet", "Tarlo 2 is not polled yet"},
        SpoiltTake{"LinkLost",
                   [](TakeReadinessTest& world) {
                       world.net_.closeByUnit(1);
                       world.harness_.clock.advance(milliseconds(0));
                   },
                   "lost", "Tarlo 2 is lost"},
        SpoiltTake{"NotAnswering",
                   [](TakeReadinessTest& world) { world.slot(1).notAnswering = true; },
                   "not answering", "Tarlo 2 is not answering"},
        // One poll period and the reply bound have passed since its last answer; the others
        // answered since.
        SpoiltTake{"StatusTooOld",
                   [](TakeReadinessTest& world) {
                       world.harness_.clock.advance(milliseconds(1600));
                       world.slot(0).lastPollReplyAt = world.harness_.clock.now();
                       world.slot(2).lastPollReplyAt = world.harness_.clock.now();
                   },
                   "without status for 1.6 s", "Tarlo 2 is without status for 1.6 s"},
        // Its latest poll went unanswered within the reply bound: what it showed is stale.
        SpoiltTake{"LatestPollLate",
                   [](TakeReadinessTest& world) {
                       world.net_.unit(1).holdReplies = true;
                       world.harness_.supervisor.StatusPoll();
                       world.harness_.clock.advance(kReplyTimeout);
                       world.slot(0).lastPollReplyAt = world.harness_.clock.now();
                       world.slot(2).lastPollReplyAt = world.harness_.clock.now();
                   },
                   "without status for 1.0 s", "Tarlo 2 is without status for 1.0 s"},
        SpoiltTake{"OwedAStop",
                   [](TakeReadinessTest& world) {
                       world.net_.unit(1).holdReplies = true;
                       world.harness_.supervisor.StopUnits({1}, "Stop unit 2");
                   },
                   "owed a stop", "Tarlo 2 is owed a stop"}),
    [](const ::testing::TestParamInfo<SpoiltTake>& row) { return std::string(row.param.name); });

// A status exactly one poll period and the reply bound old still counts: a unit answering at its
// bound is never refused between two polls.
TEST_F(TakeReadinessTest, AStatusAsOldAsOnePollPeriodAndTheReplyBoundStillCounts) {
    attachUnits(run_state::kShootReady);
    harness_.clock.advance(milliseconds(1500));
    EXPECT_TRUE(TakeReadiness(harness_.context, TakeNeed::ShootReady).ready());
    harness_.clock.advance(milliseconds(1));
    EXPECT_FALSE(TakeReadiness(harness_.context, TakeNeed::ShootReady).ready());
}

struct AllCommand {
    const char* name;
    std::int16_t readyState;
    std::function<void(TakeReadinessTest&, OutcomeHandler)> press;
    const char* refused;  // the outcome's text with unit 2 not answering
};

void PrintTo(const AllCommand& row, std::ostream* out) {
    *out << row.name;
}

class TakeReadinessOfEveryAllCommand : public TakeReadinessTest,
                                       public ::testing::WithParamInterface<AllCommand> {};

// Every All motion command checks the take at its press: with unit 2 not answering none writes
// anything, and each is refused naming it; with every unit ready, each goes out.
TEST_P(TakeReadinessOfEveryAllCommand, RefusesWhileAUnitIsNotAnsweringAndSendsOnceAllAreReady) {
    const AllCommand& c = GetParam();
    attachUnits(c.readyState);
    slot(1).notAnswering = true;

    const CommandOutcome refused =
        pressed([this, &c](OutcomeHandler told) { c.press(*this, std::move(told)); });
    EXPECT_THAT(net_.log(), IsEmpty());
    EXPECT_EQ(refused.text, c.refused);

    slot(1).notAnswering = false;
    c.press(*this, {});
    EXPECT_THAT(net_.log(), Contains(HasSubstr("0:")));
}

INSTANTIATE_TEST_SUITE_P(
    AllCommands, TakeReadinessOfEveryAllCommand,
    ::testing::Values(AllCommand{"ForwardRunAll", 0,
                                 [](TakeReadinessTest& world, const OutcomeHandler& h) {
                                     world.control_.ForwardRunAll(h);
                                 },
                                 "Forward Run All refused: 2/3 ready - Tarlo 2 not answering"},
                      AllCommand{"BackwardRunAll", 0,
                                 [](TakeReadinessTest& world, const OutcomeHandler& h) {
                                     world.control_.BackwardRunAll(h);
                                 },
                                 "Backward Run All refused: 2/3 ready - Tarlo 2 not answering"},
                      AllCommand{"GotoFrame", 0,
                                 [](TakeReadinessTest& world, const OutcomeHandler& h) {
                                     world.control_.LoadGotoTargetAll(std::nullopt, h);
                                 },
                                 "Goto Frame refused: 2/3 ready - Tarlo 2 not answering"},
                      AllCommand{"GotoAll", run_state::kGotoReady,
                                 [](TakeReadinessTest& world, const OutcomeHandler& h) {
                                     world.control_.GotoAll(h);
                                 },
                                 "Goto All refused: 2/3 ready - Tarlo 2 not answering"},
                      AllCommand{"ShootAll", run_state::kShootReady,
                                 [](TakeReadinessTest& world, const OutcomeHandler& h) {
                                     world.control_.ShootAll(h);
                                 },
                                 "Shoot All refused: 2/3 ready - Tarlo 2 not answering"},
                      AllCommand{"BrowseAll", run_state::kBrowsing,
                                 [](TakeReadinessTest& world, const OutcomeHandler& h) {
                                     world.browse_.BrowseAll(h);
                                 },
                                 "Browse refused: 2/3 ready - Tarlo 2 not answering"},
                      AllCommand{"Execute", 0,
                                 [](TakeReadinessTest& world, const OutcomeHandler& h) {
                                     world.step_.sequencer().StartStepping(h);
                                 },
                                 "Execute refused: 2/3 ready - Tarlo 2 not answering"}),
    [](const ::testing::TestParamInfo<AllCommand>& row) { return std::string(row.param.name); });

// The refusal is the bar's alarm and a line of the log, naming every unit that holds the take
// back, in unit order.
TEST_F(TakeReadinessTest, TheRefusalIsAnAlarmNamingEveryUnitHeldBack) {
    attachUnits(run_state::kShootReady);
    net_.attach(harness_.context, 3, run_state::kRunning);
    slot(1).notAnswering = true;
    slot(1).label = "Crane B";

    control_.ShootAll();

    const std::string refused =
        "Shoot All refused: 2/4 ready - Tarlo 2 Crane B not answering, Tarlo 4 Running";
    ASSERT_EQ(state_.alarms().size(), 1u);
    EXPECT_THAT(state_.alarms().back().text, HasSubstr(refused));
    EXPECT_THAT(test_support::LogTexts(harness_.context.log), Contains(HasSubstr(refused)));
    EXPECT_THAT(harness_.reporter.statuses,
                ElementsAre("Tarlo 2 is not answering", "Tarlo 4 is not ready"));
}

// The bar tells how many units in the take are ready for the main command of the page shown,
// after each poll's news.
TEST_F(TakeReadinessTest, TheBarCountsTheUnitsReadyForThePagesMainCommand) {
    attachUnits(run_state::kShootReady);
    slot(2).runState = 0;
    EXPECT_THAT(state_.summary(), HasSubstr("Shoot ready 2/3"));
    state_.setMainCommandNeed(TakeNeed::Run);
    EXPECT_THAT(state_.summary(), HasSubstr("Run ready 1/3"));
    state_.setMainCommandNeed(TakeNeed::ShootReady);

    net_.unit(2).runState = run_state::kShootReady;
    harness_.supervisor.StatusPoll();
    EXPECT_THAT(state_.summary(), HasSubstr("Shoot ready 3/3"));
}

// A unit that accepted its connection and answered its version but never its status: Forward
// Run All, the disconnect question, the quit list and the bar all name it not polled yet, and
// the other units are not called in a run state.
TEST_F(TakeReadinessTest, AUnitWhoseStatusNeverArrivedIsNotPolledYetEverywhere) {
    attachUnits(0);
    net_.attach(harness_.context, 3, kRunStateNotPolled);
    net_.unit(3).holdReplies = true;
    for (int pass = 0; pass < 3; ++pass) {
        harness_.supervisor.StatusPoll();
        harness_.clock.advance(milliseconds(kStatusPollPeriodMs));
        harness_.clock.advance(milliseconds(kStatusPollPeriodMs));
        net_.releaseReplies(3, 0);
    }
    net_.sent.clear();
    harness_.reporter.statuses.clear();

    const CommandOutcome told =
        pressed([this](const OutcomeHandler& h) { control_.ForwardRunAll(h); });

    EXPECT_THAT(net_.log(), IsEmpty());
    EXPECT_EQ(told.text, "Forward Run All refused: 3/4 ready - Tarlo 4 not polled yet");
    EXPECT_THAT(harness_.reporter.statuses, ElementsAre("Tarlo 4 is not polled yet"));
    EXPECT_EQ(DisconnectQuestion(harness_.context, 3), "Tarlo 4 may be moving (not polled yet)");
    EXPECT_THAT(ThingsInMotion(harness_.context, {}), ElementsAre("Tarlo 4 (not polled yet)"));
    EXPECT_THAT(state_.summary(), HasSubstr("Moving 0/4 \u00b7 Not polled yet: 4"));
}

}  // namespace
}  // namespace orvanta

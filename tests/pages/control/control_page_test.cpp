/*
 * Drives a ControlPage against a fake unit network and checks what its buttons send and what they
 * report. A test places units, which sets their state in the fake network and in the shared
 * context, then calls the page, then reads the records: the network's log of commands, the
 * reporter's statuses and boxes, and the view's texts. Tables cover the single-unit commands, the
 * All buttons, error replies and the text of the Goto Frame edit, while single tests cover the
 * grouping and timing of boxes. Units count from 0 in the code and the log, but from 1 in the
 * status texts.
 */
#include "pages/control/control_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/recording_reporter.h"

namespace orvanta {
namespace {

using test_support::FakeUnitNetwork;
using test_support::RecordingReporter;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Stores each text as its own std::string, since the string_view handed in need not outlive the
// call. Keeping the whole sequence lets a test check that a text was shown once, not merely that
// it came last.
class RecordingControlPageView : public ControlPageView {
public:
    void setGotoFrameText(std::string_view text) override { gotoFrameTexts.emplace_back(text); }
    std::vector<std::string> gotoFrameTexts;
};

// A unit as the last status poll left it. A disconnected unit keeps its socket, so a command
// sent to it by mistake would still show up in the log.
struct UnitState {
    int unit;
    // The rows below rely on these run states: 2 and under may start a run, 3 is ready to go to
    // the frame, 4 is ready to shoot and 7 is running. kNeverPolled is kept apart from them.
    std::int16_t runState;
    bool connected = true;
    bool inTake = true;
};

// Names each case of a parameterised suite after its row.
constexpr auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

// The page and the harness work on one context, so what a test writes into the context is what the
// page meets at its next check.
class ControlPageTest : public ::testing::Test {
protected:
    // Runs before each test body, in the parameterised suites too, and leaves a text in view_. A
    // test that counts texts has to clear the view first.
    void SetUp() override { page_.Initialise(view_); }

    // Attaches each unit first and writes its flags afterwards, so that whatever attach leaves in
    // the table cannot override the row.
    void place(const std::vector<UnitState>& units) {
        for (const UnitState& state : units) {
            net_.attach(context_, state.unit, state.runState);
            context_.unitTable.units[state.unit].connected = state.connected ? 1 : 0;
            context_.unitTable.units[state.unit].inTake = state.inTake;
        }
    }

    // Members are built in the order they are declared: the harness takes the network, the two
    // references point into the harness, and the page takes the context and the supervisor. Moving
    // one above what it uses would hand it an object not yet built.
    FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    ConsoleContext& context_ = harness_.context;
    RecordingReporter& reporter_ = harness_.reporter;
    RecordingControlPageView view_;
    ControlPage page_{context_, harness_.supervisor};
};

using UnitOperationCall = void (ControlPage::*)(int unit, OutcomeHandler told);

// One command to one unit. The same index is placed and passed to the operation, so unit 5 gives
// "5:ForwardRun" in sent but "Forward Run sent to 6 " in status, trailing blank included.
struct UnitOperationCase {
    const char* name;
    UnitOperationCall operation;
    UnitState unit;
    std::vector<std::string> sent;
    std::string status;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name; without it a
// failing row would be shown as raw bytes.
void PrintTo(const UnitOperationCase& row, std::ostream* out) {
    *out << row.name;
}

// WithParamInterface adds the row to the ordinary fixture, so these cases share SetUp and place
// with the plain tests.
class ControlPageUnitOperation : public ControlPageTest,
                                 public ::testing::WithParamInterface<UnitOperationCase> {};

// The run state is judged before the connection: a disconnected unit that was never polled is
// reported as not ready, while a disconnected one in run state 2 is reported as not connected.
// Stop asks for no run state, so it reaches a unit never polled, but not a disconnected one.
TEST_P(ControlPageUnitOperation, SendsOnlyWhenReadyAndConnected) {
    const UnitOperationCase& c = GetParam();
    place({c.unit});
    (page_.*c.operation)(c.unit.unit, {});
    // An empty expected list demands an empty log, so a refused row also proves that nothing was
    // sent.
    EXPECT_THAT(net_.log(), ElementsAreArray(c.sent));
    EXPECT_THAT(reporter_.statuses, ElementsAre(c.status));
}

// Lets a row place a connected unit that has no status yet, which a stop must reach and a run must
// not.
constexpr std::int16_t kNeverPolled = kRunStateNotPolled;

// clang-format off
INSTANTIATE_TEST_SUITE_P(AllRows, ControlPageUnitOperation, ::testing::Values(
    UnitOperationCase{"ForwardRunInHandHeldState", &ControlPage::ForwardRunUnit, {0, 0},
                      {"0:ForwardRun"}, "Forward Run sent to 1 "},
    UnitOperationCase{"ForwardRunInNegativeState", &ControlPage::ForwardRunUnit, {5, -1},
                      {"5:ForwardRun"}, "Forward Run sent to 6 "},
    UnitOperationCase{"ForwardRunWhileGotoReady", &ControlPage::ForwardRunUnit, {1, 3},
                      {}, "Tarlo Unit 2 is not ready to Run"},
    UnitOperationCase{"ForwardRunNeverPolledNotConnected", &ControlPage::ForwardRunUnit,
                      {0, kNeverPolled, false}, {}, "Tarlo Unit 1 is not ready to Run"},
    UnitOperationCase{"ForwardRunNotConnectedInHandHeldState", &ControlPage::ForwardRunUnit,
                      {0, 2, false}, {}, "Tarlo Unit 1 is not connected"},
    UnitOperationCase{"BackwardRunInHandHeldState", &ControlPage::BackwardRunUnit, {9, 2},
                      {"9:BackwardRun"}, "Backward Run sent to 10 "},
    UnitOperationCase{"BackwardRunWhileRunning", &ControlPage::BackwardRunUnit, {3, 7},
                      {}, "Tarlo Unit 4 is not ready to Run"},
    UnitOperationCase{"BackwardRunNotConnected", &ControlPage::BackwardRunUnit, {6, 0, false},
                      {}, "Tarlo Unit 7 is not connected"},
    UnitOperationCase{"GotoWhenGotoReady", &ControlPage::GotoUnit, {2, 3},
                      {"2:Goto"}, "Goto sent to 3 "},
    UnitOperationCase{"GotoWhileShootReady", &ControlPage::GotoUnit, {1, 4},
                      {}, "Tarlo Unit 2 is not ready to Go To"},
    UnitOperationCase{"GotoInHandHeldState", &ControlPage::GotoUnit, {4, 0},
                      {}, "Tarlo Unit 5 is not ready to Go To"},
    UnitOperationCase{"GotoNotConnected", &ControlPage::GotoUnit, {7, 3, false},
                      {}, "Tarlo Unit 8 is not connected"},
    UnitOperationCase{"ShootWhenShootReady", &ControlPage::ShootUnit, {8, 4},
                      {"8:Shoot"}, "Shoot sent to 9 "},
    UnitOperationCase{"ShootWhileGotoReady", &ControlPage::ShootUnit, {0, 3},
                      {}, "Tarlo Unit 1 is not ready to Shoot"},
    UnitOperationCase{"ShootNotConnected", &ControlPage::ShootUnit, {3, 4, false},
                      {}, "Tarlo Unit 4 is not connected"},
    UnitOperationCase{"StopWhileRunning", &ControlPage::StopUnit, {0, 7},
                      {"0:Stop"}, "Stop sent to 1 "},
    UnitOperationCase{"StopNeverPolled", &ControlPage::StopUnit, {6, kNeverPolled},
                      {"6:Stop"}, "Stop sent to 7 "},
    UnitOperationCase{"StopNotConnected", &ControlPage::StopUnit, {2, 7, false},
                      {}, "Tarlo Unit 3 is not connected"}),
    kCaseName);
// clang-format on

using AllUnitCall = void (*)(ControlPage& page);

// The All buttons as the window calls them.
void ForwardRunAll(ControlPage& page) {
    // Plain functions with one signature let the tables hold a button as a simple pointer. One
    // running unit refuses the whole press: with units 0, 1 and 4 in run states 0, 7 and 7,
    // nothing goes out, not even to unit 0.
    page.ForwardRunAll();
}
void RepeatRunAll(ControlPage& page) {
    // Expected to send the same ForwardRun command and to give the same status text as Forward Run
    // All. A unit never polled refuses the press for the ready unit as well.
    page.RepeatRunAll();
}
void GotoAll(ControlPage& page) {
    // Units in run state 0 or 2 are passed over while those in state 3 still go, but a unit in
    // state 4 or 5 refuses the press for all. With no unit in state 3, 4 or 5 there is neither a
    // command nor a status.
    page.GotoAll();
}
void ShootAll(ControlPage& page) {
    // Stricter than Goto All: each connected unit in the take must be in run state 4, so one unit
    // in state 0 holds back another that is ready.
    page.ShootAll();
}
void AllStop(ControlPage& page) {
    // Looks at neither the run state nor the take; a disconnected unit is still left out.
    page.AllStop();
}
void LoadGotoTargetAll(ControlPage& page) {
    // Sends the frame the page holds, which is 0 after Initialise, hence GotoFrame(0) in the rows.
    // A unit already in run state 3 refuses the press for all.
    page.LoadGotoTargetAll();
}

// A refused press leaves sent empty and has one status for each unit in the way. Goto All also has
// one status for each unit it sends to, where the other buttons have a single text for all.
struct AllUnitCase {
    const char* name;
    AllUnitCall operation;
    std::vector<UnitState> units;
    std::vector<std::string> sent;
    std::vector<std::string> statuses;
};

void PrintTo(const AllUnitCase& row, std::ostream* out) {
    *out << row.name;
}

class ControlPageAllUnitOperation : public ControlPageTest,
                                    public ::testing::WithParamInterface<AllUnitCase> {};

// Example: units 6, 0 and 3 are placed in that order in ready states, and unit 8 disconnected in
// run state 7. The log must read 0, 3, 6, so the order comes from the index and not from the
// placing, and unit 8 neither gets a command nor blocks the others.
TEST_P(ControlPageAllUnitOperation, SendsInIndexOrderOrRefusesEachUnit) {
    const AllUnitCase& c = GetParam();
    place(c.units);
    c.operation(page_);
    EXPECT_THAT(net_.log(), ElementsAreArray(c.sent));
    EXPECT_THAT(reporter_.statuses, ElementsAreArray(c.statuses));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(AllButtons, ControlPageAllUnitOperation, ::testing::Values(
    AllUnitCase{"ForwardRunAllNoneConnected", &ForwardRunAll, {},
                {}, {"Forward Run sent to All "}},
    AllUnitCase{"ForwardRunAllReadyUnits", &ForwardRunAll,
                {{6, -2}, {0, 0}, {3, 2}, {8, 7, false}},
                {"0:ForwardRun", "3:ForwardRun", "6:ForwardRun"}, {"Forward Run sent to All "}},
    AllUnitCase{"ForwardRunAllTwoRunning", &ForwardRunAll, {{0, 0}, {1, 7}, {4, 7}},
                {}, {"Tarlo 2 is in a run state", "Tarlo 5 is in a run state"}},
    AllUnitCase{"RepeatRunAllNoneConnected", &RepeatRunAll, {},
                {}, {"Forward Run sent to All "}},
    AllUnitCase{"RepeatRunAllReadyUnits", &RepeatRunAll, {{2, 1}, {9, 0}},
                {"2:ForwardRun", "9:ForwardRun"}, {"Forward Run sent to All "}},
    AllUnitCase{"RepeatRunAllNeverPolled", &RepeatRunAll,
                {{0, kNeverPolled}, {1, 0}},
                {}, {"Tarlo 1 is not polled yet"}},
    AllUnitCase{"GotoAllNoneConnected", &GotoAll, {},
                {}, {}},
    AllUnitCase{"GotoAllGotoReadyUnitsOnly", &GotoAll,
                {{0, 3}, {1, 0}, {2, 3}, {5, 3, false}},
                {"0:Goto", "2:Goto"}, {"Tarlo 1 sent Goto", "Tarlo 3 sent Goto"}},
    AllUnitCase{"GotoAllOneGoingToAlready", &GotoAll, {{0, 3}, {1, 5}, {2, 4}},
                {}, {"Tarlo 2 is not in Goto Ready", "Tarlo 3 is not in Goto Ready"}},
    AllUnitCase{"GotoAllNoneGotoReady", &GotoAll, {{0, 0}, {1, 2}},
                {}, {}},
    AllUnitCase{"ShootAllNoneConnected", &ShootAll, {},
                {}, {"Shoot sent to All "}},
    AllUnitCase{"ShootAllShootReadyUnits", &ShootAll, {{7, 4}, {0, 4}, {3, 0, false}},
                {"0:Shoot", "7:Shoot"}, {"Shoot sent to All "}},
    AllUnitCase{"ShootAllOneInHandHeldState", &ShootAll, {{0, 4}, {2, 0}},
                {}, {"Tarlo 3 is not ready"}},
    AllUnitCase{"ShootAllGotoReadyAndNeverPolled", &ShootAll,
                {{1, 3}, {6, kNeverPolled}},
                {}, {"Tarlo 2 is not ready", "Tarlo 7 is not polled yet"}},
    AllUnitCase{"AllStopNoneConnected", &AllStop, {},
                {}, {"All Stop"}},
    AllUnitCase{"AllStopWhateverTheRunState", &AllStop,
                {{0, 7}, {4, kNeverPolled}, {9, 0}, {2, 7, false}},
                {"0:Stop", "4:Stop", "9:Stop"}, {"All Stop"}},
    AllUnitCase{"GotoFrameNoneConnected", &LoadGotoTargetAll, {},
                {}, {"All Goto Frame 0"}},
    AllUnitCase{"GotoFrameReadyUnits", &LoadGotoTargetAll,
                {{5, 2}, {1, 0}, {3, 9, false}},
                {"1:GotoFrame(0)", "5:GotoFrame(0)"}, {"All Goto Frame 0"}},
    AllUnitCase{"GotoFrameWhileGotoAlreadyLoaded", &LoadGotoTargetAll,
                {{0, 0}, {2, 3}},
                {}, {"Tarlo 3 is in a run state"}},
    // A unit out of the take is neither commanded nor asked to be ready; every stop reaches it.
    AllUnitCase{"ForwardRunAllPassesUnitsOutOfTheTake", &ForwardRunAll,
                {{0, 0}, {3, 7, true, false}, {5, 0, true, false}, {8, 1}},
                {"0:ForwardRun", "8:ForwardRun"}, {"Forward Run sent to All "}},
    AllUnitCase{"RepeatRunAllPassesUnitsOutOfTheTake", &RepeatRunAll,
                {{2, 1}, {9, kNeverPolled, true, false}},
                {"2:ForwardRun"}, {"Forward Run sent to All "}},
    AllUnitCase{"GotoFramePassesUnitsOutOfTheTake", &LoadGotoTargetAll,
                {{1, 0}, {4, 3, true, false}, {6, 0, true, false}},
                {"1:GotoFrame(0)"}, {"All Goto Frame 0"}},
    AllUnitCase{"GotoAllPassesUnitsOutOfTheTake", &GotoAll,
                {{0, 3}, {2, 3, true, false}},
                {"0:Goto"}, {"Tarlo 1 sent Goto"}},
    AllUnitCase{"ShootAllPassesUnitsOutOfTheTake", &ShootAll,
                {{0, 4}, {2, 0, true, false}, {7, 4, true, false}},
                {"0:Shoot"}, {"Shoot sent to All "}},
    AllUnitCase{"AllStopReachesUnitsOutOfTheTake", &AllStop,
                {{0, 7}, {4, 7, true, false}, {9, 0, true, false}},
                {"0:Stop", "4:Stop", "9:Stop"}, {"All Stop"}}),
    kCaseName);
// clang-format on

// An error reply raises its box, titled with the command and the unit, as it comes; the next unit
// is still sent its command, a refusal of a take command stops the take, and the operation's own
// text follows.
struct ErrorReplyCase {
    const char* name;
    AllUnitCall operation;
    // Major and minor number of the command that unit 0 refuses; the fake network looks its errors
    // up by this pair.
    std::pair<int, int> command;
    std::int16_t runState;
    // Both units get the command, then both get a Stop, including the one that accepted. In the
    // AllStop row the command is itself the stop, and no second round follows.
    std::vector<std::string> sent;
    std::string box;
    std::string title;
    // The text left standing at the end, after the box and the stops. For Goto All it is the
    // second unit's, because each unit has a status of its own there.
    std::string lastStatus;
};

void PrintTo(const ErrorReplyCase& row, std::ostream* out) {
    *out << row.name;
}

class ControlPageErrorReply : public ControlPageTest,
                              public ::testing::WithParamInterface<ErrorReplyCase> {};

// Both units share the row's run state, and unit 0 alone refuses. The gap at index 1 keeps a
// unit's number apart from its place in the list: the second unit placed must be reported as Tarlo
// 3.
TEST_P(ControlPageErrorReply, RaisesTheBoxAndGoesOnWithTheNextUnit) {
    const ErrorReplyCase& c = GetParam();
    place({{0, c.runState}, {2, c.runState}});
    // Code 3 comes out as "Illegal run state" in the box, after the two numbers of the command, as
    // in "Function 1 2".
    net_.unit(0).errors[c.command] = 3;
    c.operation(page_);
    EXPECT_THAT(net_.log(), ElementsAreArray(c.sent));
    EXPECT_THAT(reporter_.boxes, ElementsAre(c.box));
    // Ends the test if the count is wrong, since the next check indexes element 0.
    ASSERT_EQ(reporter_.boxMessages.size(), 1u);
    EXPECT_EQ(reporter_.boxMessages[0].title, c.title);
    EXPECT_EQ(reporter_.lastStatus(), c.lastStatus);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(AllButtons, ControlPageErrorReply, ::testing::Values(
    ErrorReplyCase{"ForwardRunAll", &ForwardRunAll, {1, 2}, 0,
                   {"0:ForwardRun", "2:ForwardRun", "0:Stop", "2:Stop"},
                   "Function 1 2 Illegal run state\n", "Forward Run All: Tarlo 1",
                   "Forward Run sent to All "},
    ErrorReplyCase{"ShootAll", &ShootAll, {1, 1}, 4,
                   {"0:Shoot", "2:Shoot", "0:Stop", "2:Stop"}, "Function 1 1 Illegal run state\n",
                   "Shoot All: Tarlo 1", "Shoot sent to All "},
    ErrorReplyCase{"GotoAll", &GotoAll, {1, 5}, 3,
                   {"0:Goto", "2:Goto", "0:Stop", "2:Stop"}, "Function 1 5 Illegal run state\n",
                   "Goto All: Tarlo 1", "Tarlo 3 sent Goto"},
    ErrorReplyCase{"AllStop", &AllStop, {1, 0}, 7,
                   {"0:Stop", "2:Stop"}, "Function 1 0 Illegal run state\n", "Unit 1 - fake-host",
                   "All Stop"},
    ErrorReplyCase{"GotoFrame", &LoadGotoTargetAll, {2, 0}, 0,
                   {"0:GotoFrame(0)", "2:GotoFrame(0)", "0:Stop", "2:Stop"},
                   "Function 2 0 Illegal run state\n", "Goto Frame: Tarlo 1", "All Goto Frame 0"}),
    kCaseName);
// clang-format on

// Ten units refusing one Goto Frame give one box per error code, titled with the command and
// every unit refusing so; pressing it again replaces them rather than stacking more.
TEST_F(ControlPageTest, TheRefusalsOfOneCommandAreOneBoxPerErrorCodeNamingTheirUnits) {
    std::vector<UnitState> units;
    for (int unit = 0; unit < 10; ++unit) {
        units.push_back({unit, 0});
        // Unit 6 refuses with another code, so nine units share one box and Tarlo 7 gets a box of
        // its own.
        net_.unit(unit).errors[{2, 0}] = unit == 6 ? 5 : 3;
    }
    place(units);
    // Keeps the boxes open, so that the second press meets those of the first. If they stacked,
    // openBoxes would hold 4 after it instead of 2.
    reporter_.holdBoxes = true;
    for (int press = 0; press < 2; ++press) {
        page_.LoadGotoTargetAll();
        ASSERT_EQ(reporter_.openBoxes.size(), 2u);
    }
    // Gives the title of the last recorded message with this text, so a box that was raised again
    // with more units in its title is judged by its final form. Without a match the title stays
    // empty and the comparison fails.
    const auto titleOf = [this](const std::string& text) {
        std::string title;
        for (const BoxMessage& box : reporter_.boxMessages) {
            title = box.text == text ? box.title : title;
        }
        return title;
    };
    EXPECT_EQ(titleOf("Function 2 0 Illegal run state\n"),
              "Goto Frame: Tarlo 1, 2, 3, 4, 5, 6, 8, 9, 10");
    EXPECT_EQ(titleOf("Function 2 0 No Target Tracking\n"), "Goto Frame: Tarlo 7");
}

TEST_F(ControlPageTest, UnitErrorBoxComesBeforeTheAcknowledgement) {
    place({{3, 4}});
    // The unit refuses its Shoot, yet the acknowledgement is still expected afterwards: that
    // status tells that the command was sent, not that it was accepted.
    net_.unit(3).errors[{1, 1}] = 5;
    // The start value differs from an empty status, so the check below also fails if no box was
    // raised.
    std::string statusWhileBoxOpen = "(no box)";
    // Samples the status at the moment the box is up; an empty one shows that the acknowledgement
    // had not been set yet.
    reporter_.whileBoxOpen = [&] { statusWhileBoxOpen = reporter_.lastStatus(); };
    page_.ShootUnit(3);
    EXPECT_THAT(reporter_.boxes, ElementsAre("Function 1 1 No Target Tracking\n"));
    EXPECT_EQ(statusWhileBoxOpen, "");
    EXPECT_THAT(reporter_.statuses, ElementsAre("Shoot sent to 4 "));
}

// The readiness check is made once: a status poll that runs inside an error box and finds a
// unit running does not take that unit out of the sends that follow.
TEST_F(ControlPageTest, PollInsideAnErrorBoxDoesNotRecheckReadiness) {
    place({{0, 0}, {2, 0}});
    net_.unit(0).errors[{1, 2}] = 6;
    // Has the effect of a poll by writing straight into the shared table. A running unit is
    // refused a run, so a second readiness check would show up as a missing command or a different
    // status.
    reporter_.whileBoxOpen = [&] { context_.unitTable.units[2].runState = run_state::kRunning; };
    page_.ForwardRunAll();
    // The refusal stops the take, and nothing else follows.
    EXPECT_THAT(net_.log(), ElementsAre("0:ForwardRun", "2:ForwardRun", "0:Stop", "2:Stop"));
    EXPECT_EQ(reporter_.lastStatus(), "Forward Run sent to All ");
}

TEST_F(ControlPageTest, InitialiseShowsAndLoadsFrameZero) {
    // A second page is needed because SetUp has already initialised page_.
    ControlPage fresh{context_, harness_.supervisor};
    EXPECT_FALSE(fresh.created());
    // Drops the text that came from page_ in SetUp, so the check below counts the fresh page's
    // texts alone.
    view_.gotoFrameTexts.clear();
    // Given before Initialise, the 250 has to be lost: Initialise puts both the text shown and the
    // frame to load back to 0.
    fresh.UpdateGotoFrame("250");
    fresh.Initialise(view_);
    EXPECT_TRUE(fresh.created());
    EXPECT_THAT(view_.gotoFrameTexts, ElementsAre("0"));
    // No unit is placed, so nothing is sent and the loaded frame is read from the status.
    fresh.LoadGotoTargetAll();
    EXPECT_EQ(reporter_.lastStatus(), "All Goto Frame 0");
}

TEST_F(ControlPageTest, GotoFrameSendsTheFrameAsOneValue) {
    place({{4, 1}});
    page_.UpdateGotoFrame("250");
    page_.LoadGotoTargetAll();
    // Guards the access to sent[0], and shows that the target goes out in a single frame with
    // nothing after it.
    ASSERT_EQ(net_.sent.size(), 1u);
    const CommandFrame& request = net_.sent[0].frame;
    EXPECT_EQ(request.major, 2);
    EXPECT_EQ(request.minor, 0);
    EXPECT_EQ(request.param, 0);
    EXPECT_EQ(request.count, 1);
    EXPECT_EQ(request.flag, 1);
    EXPECT_EQ(request.values[0], 250.0f);
    EXPECT_EQ(reporter_.lastStatus(), "All Goto Frame 250");
}

// What the Goto Frame edit's text loads, seen in the frame sent and the status text.
struct GotoFrameTextCase {
    const char* name;
    // Just the first 63 characters count. 61 zeros and "42" fill them exactly and give 42; with 62
    // zeros the 2 is cut off and 4 is left; 63 blanks push the 7 out and give 0.
    std::string text;
    // The text is read as an integer and sent as a float, whose significand has 24 bits. So
    // 16777217 becomes 16777216, and the largest int, 2147483647, rounds up to 2147483648. The
    // status shows the rounded value too.
    float frame;
    std::string status;
};

void PrintTo(const GotoFrameTextCase& row, std::ostream* out) {
    *out << row.name;
}

class ControlPageGotoFrameText : public ControlPageTest,
                                 public ::testing::WithParamInterface<GotoFrameTextCase> {};

// Leading whitespace and one sign are accepted, and reading ends at the first character that is
// not a digit, so "3.9" gives 3. Text with no number at its start gives 0 and is still sent, as is
// a sign parted from its digits by a blank. Numbers beyond int stop at the nearer limit.
TEST_P(ControlPageGotoFrameText, ReadsTheLeadingInteger) {
    const GotoFrameTextCase& c = GetParam();
    place({{0, 0}});
    page_.UpdateGotoFrame(c.text);
    page_.LoadGotoTargetAll();
    ASSERT_EQ(net_.sent.size(), 1u);
    EXPECT_EQ(net_.sent[0].frame.values[0], c.frame);
    EXPECT_EQ(reporter_.lastStatus(), c.status);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EditTexts, ControlPageGotoFrameText, ::testing::Values(
    GotoFrameTextCase{"Digits", "250", 250.0f, "All Goto Frame 250"},
    GotoFrameTextCase{"BlanksAndPlus", " \t\n\v\f\r+17", 17.0f, "All Goto Frame 17"},
    GotoFrameTextCase{"Negative", "-40", -40.0f, "All Goto Frame -40"},
    GotoFrameTextCase{"DigitsThenLetters", "12abc", 12.0f, "All Goto Frame 12"},
    GotoFrameTextCase{"DecimalPointEndsTheNumber", "3.9", 3.0f, "All Goto Frame 3"},
    GotoFrameTextCase{"LettersOnly", "abc", 0.0f, "All Goto Frame 0"},
    GotoFrameTextCase{"Empty", "", 0.0f, "All Goto Frame 0"},
    GotoFrameTextCase{"SignThenBlank", "- 5", 0.0f, "All Goto Frame 0"},
    GotoFrameTextCase{"BeyondFloatPrecision", "16777217", 16777216.0f, "All Goto Frame 16777216"},
    GotoFrameTextCase{"BeyondIntStopsAtItsLimit", "4294967296", 2147483648.0f,
                      "All Goto Frame 2147483648"},
    GotoFrameTextCase{"BelowIntStopsAtItsLimit", "-2147483649", -2147483648.0f,
                      "All Goto Frame -2147483648"},
    GotoFrameTextCase{"HugeSaturates", "99999999999999999999999", 2147483648.0f,
                      "All Goto Frame 2147483648"},
    GotoFrameTextCase{"HugeNegativeSaturates", "-99999999999999999999999", -2147483648.0f,
                      "All Goto Frame -2147483648"},
    GotoFrameTextCase{"DigitsWithin63Characters", std::string(61, '0') + "42", 42.0f,
                      "All Goto Frame 42"},
    GotoFrameTextCase{"DigitsCutAt63Characters", std::string(62, '0') + "42", 4.0f,
                      "All Goto Frame 4"},
    GotoFrameTextCase{"BlanksFillThe63Characters", std::string(63, ' ') + "7", 0.0f,
                      "All Goto Frame 0"}),
    kCaseName);
// clang-format on

}  // namespace
}  // namespace orvanta

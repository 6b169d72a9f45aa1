/*
 * Clicks and types on the console's Control page and checks the commands sent, the status line and
 * the layout. The fake-network tests that send commands attach units directly, in a run state that
 * suits the operation. The fake's log then holds entries such as 4:Goto with the unit counted from
 * 0, while the status line counts from 1. The last test instead opens two simulated units over
 * loopback, steps their clock and polls in between to bring the console up to date.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <array>
#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt_unit_network.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/simulated_units.h"
#include "tests/ui/window_harness.h"
#include "ui/api_tab_ctrl.h"

namespace orvanta {
namespace {

using test_support::TypeInto;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr int kControlTab = 1;
// A hand-held-box state, in which a unit can run.
constexpr std::int16_t kHandHeldBox = 0;
constexpr int kGotoFrameEdit = 1101;
constexpr int kGotoFrameButton = 1102;
constexpr int kGotoAllButton = 1062;

// The tab has to be current before the page is examined: widgets on a hidden tab are not visible,
// and the visibility checks would fail.
QWidget* ShowControlPage(test_support::WindowHarness& harness) {
    harness.window->tabs()->setCurrentIndex(kControlTab);
    return harness.window->tabs()->pageWindow(kControlTab);
}

// An ASSERT in a helper leaves just the helper. A missing button fails the test without a crash,
// but the caller goes on with its next line.
void Click(QPushButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

class ControlPageDialogTest : public ::testing::Test {
protected:
    void SetUp() override { page_ = ShowControlPage(harness_); }

    // Ids are unique within a page only: the Connection page has a 1032 too.
    QPushButton* button(int id) const { return ui::FindControl<QPushButton>(page_, id); }
    QLineEdit* gotoFrameEdit() const { return ui::FindControl<QLineEdit>(page_, kGotoFrameEdit); }
    // Connects the ten units without going through the Connection page, all in the same run state.
    void attachAll(std::int16_t runState) {
        for (int unit = 0; unit < kUnitCount; ++unit) {
            net_.attach(harness_.context, unit, runState);
        }
    }

    // The window uses net_, so net_ is declared first and outlives it; page_ is filled in by SetUp
    // once the window exists.
    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_};
    QWidget* page_ = nullptr;
};

TEST_F(ControlPageDialogTest, SampleControlsSitAtTheirLayoutPlacesWithTheirNames) {
    // Positions are in layout units. Unit 1's column starts at 1 and unit 10's at 496, which makes
    // 55 a column, so unit 4's Backward Run is at 1 + 3 * 55 = 166.
    const struct {
        int id;
        int x, y, width, height;
        const char* caption;
        const char* accessibleName;
    } samples[] = {
        {1037, 1, 12, 50, 14, "Forward Run", "Forward Run unit 1"},
        {1232, 496, 12, 50, 14, "Forward Run", "Forward Run unit 10"},
        {1068, 166, 35, 50, 14, "Backward Run", "Backward Run unit 4"},
        {1239, 221, 56, 50, 14, "Goto", "Goto unit 5"},
        {1221, 221, 77, 50, 14, "Shoot", "Shoot unit 5"},
        {1250, 496, 102, 50, 14, "Stop", "Stop unit 10"},
        {1060, 47, 144, 71, 14, "Forward Run All", "Forward Run All"},
        {kGotoFrameButton, 101, 167, 64, 14, "Goto Frame", "Goto Frame"},
        {kGotoFrameEdit, 208, 166, 69, 14, "0", "Goto Frame value"},
        {1100, 148, 189, 86, 14, "Stop All", "Stop All"},
    };
    const ui::DialogUnits units = ui::LayoutUnits(*page_);
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.id);
        const QWidget* control = ui::FindControl<QWidget>(page_, sample.id);
        ASSERT_NE(control, nullptr);
        const QRect laidOut = units.toPixels(sample.x, sample.y, sample.width, sample.height);
        // "Backward Run" is wider than its layout width in this font: the button grows to its
        // right, short of the next column.
        if (sample.caption == std::string_view("Backward Run")) {
            EXPECT_EQ(control->geometry().topLeft(), laidOut.topLeft());
            EXPECT_EQ(control->height(), laidOut.height());
            EXPECT_GT(control->width(), laidOut.width());
            // Unit 4's button starts at 166, so it has to end before 221, where unit 5's column
            // starts.
            EXPECT_LT(control->geometry().right(),
                      units.xToPixels(sample.x + ui::kUnitColumnPitch));
        } else {
            EXPECT_EQ(control->geometry(), laidOut);
        }
        // Read as a Qt property because the samples mix buttons with an edit, and QWidget has no
        // text() that serves both.
        EXPECT_EQ(control->property("text").toString(), sample.caption);
        EXPECT_EQ(control->accessibleName(), sample.accessibleName);
        // Columns beyond the layout's own width still lie inside the room the tab gives.
        EXPECT_TRUE(control->isVisible());
        EXPECT_TRUE(page_->rect().contains(control->geometry()));
    }
}

TEST_F(ControlPageDialogTest, EveryControlHasItsOwnAccessibleName) {
    QSet<QString> names;
    for (const QWidget* control : page_->findChildren<QWidget*>()) {
        // Passes over widgets without an id-based object name, such as helpers that Qt creates
        // inside other widgets.
        if (control->objectName().startsWith(QLatin1String("id"))) {
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->objectName().toStdString();
            EXPECT_FALSE(names.contains(control->accessibleName()))
                << control->accessibleName().toStdString();
            names.insert(control->accessibleName());
        }
    }
}

// One row of per-unit buttons: every column must act on its own unit, units 5 to 10 included.
struct UnitRowCase {
    const char* name;
    // Indexed by unit. The ids follow no even step (Stop starts 1036, 1025, 1032), so they have to
    // be listed.
    std::array<int, kUnitCount> ids;
    // The run state in which the operation sends.
    std::int16_t readyState;
    // The command as the fake network logs it; acknowledgement is the wording on the status line.
    const char* command;
    const char* acknowledgement;
};

void PrintTo(const UnitRowCase& row, std::ostream* out) {
    *out << row.name;
}

// WithParamInterface rather than TestWithParam, because the fixture already derives from
// ::testing::Test and a second copy of that base would be ambiguous.
class ControlPageUnitRow : public ControlPageDialogTest,
                           public ::testing::WithParamInterface<UnitRowCase> {};

TEST_P(ControlPageUnitRow, EachColumnSendsToItsOwnUnit) {
    const UnitRowCase& row = GetParam();
    // With all ten units ready, a button wired to the wrong column would really send, and the log
    // would show the wrong unit.
    attachAll(row.readyState);
    for (int unit = 0; unit < kUnitCount; ++unit) {
        SCOPED_TRACE(unit);
        // Cleared for each column, so ElementsAre proves that the click sent one command and
        // nothing to another unit.
        net_.sent.clear();
        Click(button(row.ids[unit]));
        EXPECT_THAT(net_.log(), ElementsAre(std::to_string(unit) + ":" + row.command));
        EXPECT_EQ(
            harness_.statusLine(),
            QStringLiteral("%1 sent to %2 ").arg(QLatin1String(row.acknowledgement)).arg(unit + 1));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, ControlPageUnitRow, ::testing::Values(
    UnitRowCase{"ForwardRun", {1037, 1057, 1058, 1059, 1227, 1228, 1229, 1230, 1231, 1232},
                kHandHeldBox, "ForwardRun", "Forward Run"},
    UnitRowCase{"BackwardRun", {1043, 1064, 1066, 1068, 1233, 1234, 1235, 1236, 1237, 1238},
                kHandHeldBox, "BackwardRun", "Backward Run"},
    UnitRowCase{"Goto", {1038, 1039, 1040, 1041, 1239, 1240, 1241, 1242, 1243, 1244},
                run_state::kGotoReady, "Goto", "Goto"},
    UnitRowCase{"Shoot", {1017, 1022, 1028, 1033, 1221, 1222, 1223, 1224, 1225, 1226},
                run_state::kShootReady, "Shoot", "Shoot"},
    UnitRowCase{"Stop", {1036, 1025, 1032, 1034, 1245, 1246, 1247, 1248, 1249, 1250},
                run_state::kRunning, "Stop", "Stop"}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

// A page-wide button over units 1 and 3 in a state in which its operation sends.
struct PageButtonCase {
    const char* name;
    int id;
    std::int16_t runState;
    std::vector<std::string> sent;
    // For Goto All this is the message for the last unit sent to, not one for the whole page.
    const char* status;
};

void PrintTo(const PageButtonCase& row, std::ostream* out) {
    *out << row.name;
}

class ControlPageButton : public ControlPageDialogTest,
                          public ::testing::WithParamInterface<PageButtonCase> {};

TEST_P(ControlPageButton, RunsItsOperation) {
    const PageButtonCase& c = GetParam();
    // Unit 2 stays unconnected, so a page-wide operation has to go past the gap to reach unit 3.
    net_.attach(harness_.context, 0, c.runState);
    net_.attach(harness_.context, 2, c.runState);
    Click(button(c.id));
    EXPECT_THAT(net_.log(), ElementsAreArray(c.sent));
    EXPECT_EQ(harness_.statusLine(), c.status);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Buttons, ControlPageButton, ::testing::Values(
    PageButtonCase{"ForwardRunAll", 1060, kHandHeldBox,
                   {"0:ForwardRun", "2:ForwardRun"}, "Forward Run sent to All "},
    PageButtonCase{"GotoAll", kGotoAllButton, run_state::kGotoReady,
                   {"0:Goto", "2:Goto"}, "Tarlo 3 sent Goto"},
    PageButtonCase{"ShootAll", 1061, run_state::kShootReady,
                   {"0:Shoot", "2:Shoot"}, "Shoot sent to All "},
    PageButtonCase{"GotoFrame", kGotoFrameButton, kHandHeldBox,
                   {"0:GotoFrame(0)", "2:GotoFrame(0)"}, "All Goto Frame 0"},
    PageButtonCase{"RepeatRunAll", 1142, kHandHeldBox,
                   {"0:ForwardRun", "2:ForwardRun"}, "Forward Run sent to All "},
    PageButtonCase{"StopAll", 1100, run_state::kRunning,
                   {"0:Stop", "2:Stop"}, "All Stop"}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

TEST_F(ControlPageDialogTest, GotoFrameEditTakesSignsAndDigitsWithoutTheSpeedKeysActing) {
    net_.attach(harness_.context, 0);
    EXPECT_EQ(gotoFrameEdit()->text(), "0");

    TypeInto(gotoFrameEdit(), "-40");
    EXPECT_EQ(gotoFrameEdit()->text(), "-40");
    // The minus sign went into the edit; had it also acted as a speed key, the speed would no
    // longer be 50.
    EXPECT_EQ(harness_.context.speedPercent, 50);
    // Enter in the edit presses no button.
    QTest::keyClick(gotoFrameEdit(), Qt::Key_Return);
    EXPECT_THAT(net_.log(), IsEmpty());

    Click(button(kGotoFrameButton));
    EXPECT_THAT(net_.log(), ElementsAre("0:GotoFrame(-40)"));
    EXPECT_EQ(harness_.statusLine(), "All Goto Frame -40");

    // The number is read up to the first non-digit, so 12ab gives 12. The log still holds the -40
    // entry, hence the check of its last entry alone.
    TypeInto(gotoFrameEdit(), "12ab");
    Click(button(kGotoFrameButton));
    EXPECT_EQ(net_.log().back(), "0:GotoFrame(12)");
}

constexpr int kSimUnits = 2;
constexpr std::array<int, kSimUnits> kFrameCounts{1053, 1054};

// Two simulated units opened from the Connection page over loopback, polled when the test runs
// the main window's poll timer, with a clock the test steps.
class ControlPageDialogWithSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulator has to be started before its port is passed to openUnits. If either step
        // fails, gtest skips the test body, so page_ is not used while null.
        ASSERT_TRUE(sim_.start());
        ASSERT_TRUE(harness_.openUnits(kSimUnits, sim_.server.port()));
        page_ = ShowControlPage(harness_);
    }

    // Static because it is called to initialize sim_ while the fixture is still being built.
    static sim::SimConfig TwoUnits() {
        sim::SimConfig config;
        config.units = kSimUnits;
        return config;
    }

    void poll() {
        // Does by hand what the timer would trigger; settle then has to succeed before results are
        // read, or they could be the old ones.
        harness_.window->supervisor().onTimer(kStatusPollTimerId);
        ASSERT_TRUE(harness_.settle());
    }

    // Members are destroyed in reverse order: the window goes first, then its network, then the
    // simulator.
    test_support::SimulatedUnits sim_{TwoUnits()};
    platform::QtUnitNetwork network_;
    test_support::WindowHarness harness_{network_};
    QWidget* page_ = nullptr;
};

TEST_F(ControlPageDialogWithSimulator, GotoFrameThenGotoAllBringsTheUnitsTo250) {
    poll();
    TypeInto(ui::FindControl<QLineEdit>(page_, kGotoFrameEdit), "250");
    Click(ui::FindControl<QPushButton>(page_, kGotoFrameButton));
    ASSERT_TRUE(harness_.settle());
    EXPECT_EQ(harness_.statusLine(), "All Goto Frame 250");

    // Goto is sent to units that are ready for it, so the console polls again after Goto Frame to
    // learn their new state.
    poll();
    Click(ui::FindControl<QPushButton>(page_, kGotoAllButton));
    ASSERT_TRUE(harness_.settle());
    EXPECT_EQ(harness_.statusLine(), "Tarlo 2 sent Goto");

    // A minute passes on the simulated clock without waiting, which gives the units time to reach
    // the frame; the poll after it fetches the result.
    sim_.clock.advance(std::chrono::minutes(1));
    poll();
    for (int unit = 0; unit < kSimUnits; ++unit) {
        // The count is padded on the left to six characters: three blanks and 250.
        EXPECT_EQ(harness_.control<QLineEdit>(kFrameCounts[unit])->text(), "   250") << unit;
    }
    EXPECT_TRUE(harness_.boxes.isEmpty()) << harness_.boxes.join('|').toStdString();
}

}  // namespace
}  // namespace orvanta

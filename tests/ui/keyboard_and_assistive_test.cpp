/*
 * Works the console's controls by key presses and by accessibility actions, and checks the
 * resulting state of the console as well as the widgets. Parameterized tests pair a control with a
 * check of its effect, first by Return and keypad Enter, then by the Toggle action. Others walk
 * the Tab chain of a page and compare the accessible names met on the way, or move through radio
 * groups by arrow keys. The rest look at where the focus ring and the keyboard focus go, and at
 * the about box. Each test builds its window on a fake network, so no state passes between them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <tuple>

#include "pages/step/step_page.h"
#include "tests/support/fake_unit_network.h"
#include "tests/ui/window_harness.h"
#include "ui/about_dialog.h"
#include "ui/api_tab_ctrl.h"
#include "ui/focus_ring.h"

namespace orvanta {
namespace {

using ::testing::ElementsAreArray;

constexpr int kConnectionTab = 0, kControlTab = 1, kStepTab = 2, kBrowseTab = 3, kLogTab = 5;
// The digit at the end of a name counts units from 1, while the console's own arrays and calls
// count from 0: kLocal2 belongs to destination(1), kCamera4 to hasCamera[3] and kMaster5 to
// masterUnit() == 4.
constexpr int kOpen2 = 1011, kLocal2 = 1079, kUseName2 = 1075, kAddress2 = 1007, kName1 = 1063;
constexpr int kContinuous = 1108, kCamera4 = 1106, kMaster3 = 1136, kMaster5 = 1216;
constexpr int kLogCopy = 1302;

// A control the operator works by keyboard or through an assistive tool, on its page, and what
// the console holds once it has been worked.
struct WorkedControl {
    // Becomes part of the test's name, so it may hold letters, digits and underscores but no
    // spaces.
    const char* name;
    int tab;
    int id;
    // Reads the effect from the console rather than from the worked widget alone, since a box can
    // look ticked while the setting behind it is unchanged.
    std::function<bool(test_support::WindowHarness& harness)> applied;
};

struct ActivationKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// With this, a failing test shows the row's name; GoogleTest also uses it for the parts of a tuple
// parameter.
void PrintTo(const WorkedControl& row, std::ostream* out) {
    *out << row.name;
}

void PrintTo(const ActivationKey& key, std::ostream* out) {
    *out << key.name;
}

// Local has three effects and each must hold: unit 2's destination is marked local, its address
// field shows the loopback address, and that field can no longer be edited.
bool LocalApplied(test_support::WindowHarness& harness) {
    const QLineEdit* address = harness.control<QLineEdit>(kAddress2);
    return harness.window->connectionPage().destination(1).local &&
           address->text() == "127.0.0.1" && !address->isEnabled();
}

bool ContinuousApplied(test_support::WindowHarness& harness) {
    // The setting is compared with the number 1, so a setting that is still 0 fails here.
    return harness.window->stepPage().sequencer().settings().continuous == 1;
}

bool CameraOfUnit4Applied(test_support::WindowHarness& harness) {
    return harness.window->stepPage().sequencer().settings().hasCamera[3] == 1;
}

// These three rows are shared by the Return key suite and the Toggle action suite, so both routes
// are held to the same effect.
const WorkedControl kLocal{"Local", kConnectionTab, kLocal2, LocalApplied};
const WorkedControl kContinuousBox{"Continuous", kStepTab, kContinuous, ContinuousApplied};
const WorkedControl kCameraBox{"HasCamera", kStepTab, kCamera4, CameraOfUnit4Applied};

// The console's window, for tests of one control worked one way.
template <typename Param>
class WorkedControlTest : public ::testing::TestWithParam<Param> {
protected:
    // Turns to the control's page first and sets the focus after that. The other way round the
    // focus would be lost, because a change of page moves it to the tab bar.
    QAbstractButton* showControl(const WorkedControl& control) {
        harness_.window->tabs()->setCurrentIndex(control.tab);
        auto* button = harness_.control<QAbstractButton>(control.id);
        button->setFocus();
        return button;
    }

    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_};
};

// The parameter is a pair, so each control is tried with each key.
class ReturnKeyTest : public WorkedControlTest<std::tuple<WorkedControl, ActivationKey>> {};

TEST_P(ReturnKeyTest, PressesTicksOrSelectsTheFocusedControl) {
    const auto& [control, key] = GetParam();
    QAbstractButton* button = showControl(control);
    QTest::keyClick(button, key.key, key.modifiers);
    EXPECT_TRUE(control.applied(harness_));
    // Return and Enter must work the control without also closing the window, as they can in a
    // dialog that has a default button.
    EXPECT_TRUE(harness_.window->isVisible());
}

// Seven controls times two keys make 14 tests, named by joining both names, as in LocalReturn or
// CopyButtonKeypadEnter.
INSTANTIATE_TEST_SUITE_P(
    Controls, ReturnKeyTest,
    ::testing::Combine(
        ::testing::Values(kLocal, kContinuousBox, kCameraBox,
                          WorkedControl{"OpenButton", kConnectionTab, kOpen2,
                                        [](test_support::WindowHarness& harness) {
                                            // Index 1 is unit 2, the unit whose Open button is
                                            // pressed.
                                            return harness.context.unitTable.isConnected(1);
                                        }},
                          WorkedControl{
                              "UseNameRadio", kConnectionTab, kUseName2,
                              [](test_support::WindowHarness& harness) {
                                  return harness.control<QRadioButton>(kUseName2)->isChecked();
                              }},
                          WorkedControl{
                              "MasterRadio", kBrowseTab, kMaster3,
                              [](test_support::WindowHarness& harness) {
                                  // The third master radio stands for unit index 2.
                                  return harness.window->browsePage().sync().masterUnit() == 2;
                              }},
                          WorkedControl{"CopyButton", kLogTab, kLogCopy,
                                        [](test_support::WindowHarness&) {
                                            // Compares only the end of the copied text, so the
                                            // lines before it and the start of the last line are
                                            // free to differ. The harness is not needed, as the
                                            // clipboard belongs to the application.
                                            return QApplication::clipboard()->text().endsWith(
                                                "  Not Connected\n");
                                        }}),
        ::testing::Values(ActivationKey{"Return", Qt::Key_Return, Qt::NoModifier},
                          ActivationKey{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier})),
    [](const ::testing::TestParamInfo<ReturnKeyTest::ParamType>& row) {
        return std::string(std::get<0>(row.param).name) + std::get<1>(row.param).name;
    });

// An assistive tool's Toggle action changes the console's state as a click would.
class AccessibleToggleTest : public WorkedControlTest<WorkedControl> {};

TEST_P(AccessibleToggleTest, ToggleActionAppliesTheBoxsEffect) {
    QAbstractButton* button = showControl(GetParam());
    // Qt keeps and owns this interface, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // For a button Qt answers this action with toggle(), which emits toggled but not clicked. An
    // effect tied to clicked alone would be missed, and the last check below would fail.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(GetParam().applied(harness_));
}

// These are controls with a checked state. The radio is that of unit 5, so the expected master
// index is 4.
INSTANTIATE_TEST_SUITE_P(
    Boxes, AccessibleToggleTest,
    ::testing::Values(kLocal, kContinuousBox, kCameraBox,
                      WorkedControl{"MasterRadio", kBrowseTab, kMaster5,
                                    [](test_support::WindowHarness& harness) {
                                        return harness.window->browsePage().sync().masterUnit() ==
                                               4;
                                    }}),
    [](const ::testing::TestParamInfo<WorkedControl>& row) { return std::string(row.param.name); });

TEST(AccessibleToggle, TheConsolesOwnTicksDoNotComeBackAsTheOperators) {
    test_support::FakeUnitNetwork net;
    test_support::WindowHarness harness(net);
    harness.window->tabs()->setCurrentIndex(kStepTab);
    auto* continuous = harness.control<QCheckBox>(kContinuous);
    QAccessible::queryAccessibleInterface(continuous)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    // Makes sure that the setting was on, since the check for 0 at the end would otherwise prove
    // nothing.
    ASSERT_EQ(harness.window->stepPage().sequencer().settings().continuous, 1);
    // A stop key cancels stepping: the page unticks the box and clears the setting once.
    QTest::keyClick(continuous, Qt::Key_Escape);
    // In Qt a box unticked by code emits toggled just as one unticked by the operator does. If the
    // page took its own change for the operator's and flipped the setting again, the setting would
    // be back at 1 while the box is clear.
    EXPECT_FALSE(continuous->isChecked());
    EXPECT_EQ(harness.window->stepPage().sequencer().settings().continuous, 0);
}

// The accessible names the Tab key visits, from the first connect button until it comes back.
QStringList TabChain(test_support::WindowHarness& harness) {
    QWidget* first = harness.control<QWidget>(1042);
    first->setFocus();
    QStringList names;
    QWidget* focused = first;
    // The limit ends the walk if the focus never returns to the start, for instance when it is
    // caught in a loop further on. The list is then 400 names long and does not match the expected
    // one.
    for (int step = 0; step < 400; ++step) {
        // A widget without an accessible name is listed by its class, which is why the tab bar
        // appears as "QTabBar" in the expected order.
        names << (focused->accessibleName().isEmpty() ? QString(focused->metaObject()->className())
                                                      : focused->accessibleName());
        QTest::keyClick(focused, Qt::Key_Tab);
        // The focus is read anew from the window, because the next key has to go to the widget
        // that Tab has just reached.
        focused = harness.window->focusWidget();
        if (focused == first) {
            break;
        }
    }
    return names;
}

// Goes unit by unit: "Open" and "Name" give Open unit 1, Name unit 1, Open unit 2, Name unit 2,
// and so on up to kUnitCount. Units are counted from 1 here, as in the accessible names.
QStringList ForEachUnit(std::initializer_list<const char*> whats) {
    QStringList names;
    for (int unit = 1; unit <= kUnitCount; ++unit) {
        for (const char* what : whats) {
            names << QStringLiteral("%1 unit %2").arg(QLatin1String(what)).arg(unit);
        }
    }
    return names;
}

// Goes row by row: "Goto" and "Stop" give Goto for every unit first and Stop for every unit after
// that. Use this one where Tab runs along a row of units, and ForEachUnit where it finishes one
// unit before the next.
QStringList RowsOfUnits(std::initializer_list<const char*> rows) {
    QStringList names;
    for (const char* row : rows) {
        names << ForEachUnit({row});
    }
    return names;
}

struct PageChain {
    const char* name;
    int tab;
    // Lists just the stops inside the page; the test adds those before and after it, which are the
    // same for each page. Being a function, it builds its strings when the test runs.
    std::function<QStringList()> controls;
};

void PrintTo(const PageChain& row, std::ostream* out) {
    *out << row.name;
}

class TabOrderTest : public ::testing::TestWithParam<PageChain> {};

// The strip's status buttons and frame counts do nothing and are passed by, its In take switches
// follow the connect buttons; the bar's stop comes before the pages (its Acknowledge only while
// an alarm waits); the window's own switches come last.
TEST_P(TabOrderTest, TabVisitsTheConnectButtonsTheBarsStopThePageRowByRowAndCancel) {
    test_support::FakeUnitNetwork net;
    test_support::WindowHarness harness(net);
    harness.window->tabs()->setCurrentIndex(GetParam().tab);
    // The order is the two rows of the strip, the bar's stop, the tab bar, the page's own
    // controls, and then Cancel with the window's switches. A control added to the window outside
    // the pages has to be added here, one inside a page in that page's row below.
    const QStringList expected = RowsOfUnits({"Connect", "In take -"}) +
                                 QStringList{"Stop every unit", "QTabBar"} + GetParam().controls() +
                                 QStringList{"Cancel", "Dark stage theme", "Full screen"};
    const QStringList chain = TabChain(harness);
    // The whole chain is printed on one line on failure, which makes a control that has moved
    // easier to spot than the element by element report.
    EXPECT_THAT(chain, ElementsAreArray(expected)) << chain.join(", ").toStdString();
}

// Connection and Browse begin unit by unit, Control and Step row by row. On the Browse page the
// master radios form one group, so Tab stops there once, on the selected radio of unit 1.
INSTANTIATE_TEST_SUITE_P(
    Pages, TabOrderTest,
    ::testing::Values(
        PageChain{"Connection", kConnectionTab,
                  [] {
                      // A radio group is one stop, on its selected radio.
                      return ForEachUnit({"Address", "Use IP", "Local", "Open", "Name", "Port"}) +
                             QStringList{"Save connection settings"};
                  }},
        PageChain{"Control", kControlTab,
                  [] {
                      return RowsOfUnits({"Forward Run", "Backward Run", "Goto", "Shoot", "Stop"}) +
                             QStringList{"Forward Run All", "Goto All",         "Shoot All",
                                         "Goto Frame",      "Goto Frame value", "Repeat Run All",
                                         "Stop All"};
                  }},
        PageChain{"Step", kStepTab,
                  [] {
                      return RowsOfUnits({"Has camera"}) + QStringList{"Pause Before Take",
                                                                       "Start Frame",
                                                                       "Frames Per Take",
                                                                       "Frames Per Step",
                                                                       "Continuous",
                                                                       "Move Length",
                                                                       "Upload",
                                                                       "Execute",
                                                                       "Goto",
                                                                       "Forward Step",
                                                                       "Stop",
                                                                       "Step Status"};
                  }},
        PageChain{"Browse", kBrowseTab,
                  [] {
                      // The HHB speed fields say nothing and are passed by.
                      return ForEachUnit({"Browse backwards", "Browse forwards"}) +
                             QStringList{"Speed", "Damping", "Browse All backwards",
                                         "Browse All forwards", "Browse slider"} +
                             QStringList{"Master unit 1", "Browse",      "Goto",
                                         "Sync",          "Sync Browse", "STOP"};
                  }},
        PageChain{
            "Log", kLogTab,
            [] {
                // This page has no controls per unit, so its list is written out in full.
                return QStringList{"Unit filter", "Takes only", "Copy", "Save as...", "Log lines"};
            }}),
    [](const ::testing::TestParamInfo<PageChain>& row) { return std::string(row.param.name); });

TEST(RadioGroups, ArrowKeysMoveToAndSelectTheNextRadioOfTheGroup) {
    test_support::FakeUnitNetwork net;
    test_support::WindowHarness harness(net);
    auto* useIp = harness.control<QRadioButton>(1071);
    useIp->setFocus();
    // Down moves within the pair of unit 2, from its IP radio to its name radio.
    QTest::keyClick(useIp, Qt::Key_Down);
    EXPECT_TRUE(harness.control<QRadioButton>(kUseName2)->isChecked());
    // The focus has to move along with the selection, or the next arrow key would start from the
    // old radio.
    EXPECT_EQ(harness.window->focusWidget(), harness.control<QWidget>(kUseName2));
    EXPECT_TRUE(harness.control<QRadioButton>(1070)->isChecked());  // unit 1's pair untouched

    harness.window->tabs()->setCurrentIndex(kBrowseTab);
    auto* master1 = harness.control<QRadioButton>(1134);
    master1->setFocus();
    QTest::keyClick(master1, Qt::Key_Right);
    // Sent to whatever has the focus now, since the first Right has already moved it. Two steps
    // from the radio of unit 1 lead to unit 3, which is master index 2.
    QTest::keyClick(harness.window->focusWidget(), Qt::Key_Right);
    EXPECT_EQ(harness.window->browsePage().sync().masterUnit(), 2);
}

TEST(FocusRing, SurroundsTheFocusedControlEvenWithoutCaptionAndFollowsIt) {
    test_support::FakeUnitNetwork net;
    test_support::WindowHarness harness(net);
    harness.window->tabs()->setCurrentIndex(kStepTab);
    // The pages' ring; the strip and the machine-state bar have rings of their own.
    ui::FocusRing* ring = nullptr;
    // The window holds several rings, so the right one is picked by its parent: the widget that
    // also contains the tabs.
    for (ui::FocusRing* each : harness.window->findChildren<ui::FocusRing*>()) {
        if (each->parentWidget()->isAncestorOf(harness.window->tabs())) {
            ring = each;
        }
    }
    // Without a match the ring would be null, and the calls in the loop below would crash instead
    // of failing.
    ASSERT_NE(ring, nullptr);
    for (const int id : {kCamera4, kContinuous, 1112}) {
        QWidget* control = harness.control<QWidget>(id);
        control->setFocus();
        EXPECT_EQ(ring->target(), control) << id;
        EXPECT_TRUE(ring->isVisible()) << id;
        // The ring's geometry is in its parent's coordinates, so the control's rectangle is mapped
        // to the same widget before the two are compared.
        const QRect controlInSurface(control->mapTo(ring->parentWidget(), QPoint(0, 0)),
                                     control->size());
        // Together with the check after it, this means the ring reaches beyond the control on at
        // least one side and cuts into it on none.
        EXPECT_TRUE(ring->geometry().contains(controlInSurface)) << id;
        EXPECT_NE(ring->geometry(), controlInSurface) << id;  // drawn around, not on it
    }
    harness.window->tabs()->setCurrentIndex(kConnectionTab);
    harness.control<QWidget>(kName1)->setFocus();
    // The same ring has to follow the focus to a control on another page, not just between
    // controls of the page where it was first shown.
    EXPECT_EQ(ring->target(), harness.control<QWidget>(kName1));
}

TEST(FocusRing, SwitchingPagesLeavesTheKeyboardOnTheTabBar) {
    test_support::FakeUnitNetwork net;
    test_support::WindowHarness harness(net);
    // The focused button goes out of sight with its page. Qt would pass the focus on along the Tab
    // chain, so landing on the tab bar is a behaviour that has to be kept on purpose.
    harness.control<QWidget>(kOpen2)->setFocus();
    harness.window->tabs()->setCurrentIndex(kControlTab);
    EXPECT_EQ(harness.window->focusWidget(), harness.window->tabs()->tabBar());
}

TEST(AboutBox, SaysInFullThatItsStopIsNoEmergencyStop) {
    ui::CAboutDlg about;
    about.show();
    const QString said = QString::fromLatin1(ui::kNotAnEmergencyStop);
    // Checks the constant itself first. The label is compared with that constant, so a shortened
    // text would otherwise still match.
    ASSERT_TRUE(said.contains(QStringLiteral("not an emergency stop (ISO 13850, IEC 60204-1)")));
    const QList<QLabel*> labels = about.findChildren<QLabel*>();
    const auto saying =
        std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == said; });
    // Has to stop the test here, as the iterator is dereferenced in the lines below.
    ASSERT_NE(saying, labels.end());
    EXPECT_TRUE((*saying)->isVisible());
    EXPECT_TRUE(about.rect().contains((*saying)->geometry()));
    // A wrapped label can be visible and still lose its last lines. The height its text needs at
    // its present width must therefore fit within the height it was given.
    EXPECT_LE((*saying)->heightForWidth((*saying)->width()), (*saying)->height());
}

TEST(AboutBox, EnterClosesIt) {
    test_support::FakeUnitNetwork net;
    test_support::WindowHarness harness(net);
    ui::CAboutDlg about(harness.window.get());
    // It opens with the focus on OK, its one control.
    QTimer::singleShot(0, &about, [&about] {
        QTest::keyClick(about.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    });
    // Should Enter not close the box, this ends it as a refusal.
    QTimer::singleShot(2000, &about, &QDialog::reject);
    // Accepted can come from the key press but not from the timer, so the result tells which of
    // the two closed the box.
    EXPECT_EQ(about.exec(), QDialog::Accepted);
}

}  // namespace
}  // namespace orvanta

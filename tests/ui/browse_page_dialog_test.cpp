/*
 * Drives the Browse page through its Qt widgets inside the main window and checks which commands
 * the units get, what the status line says and which timers run. The first fixture uses a fake
 * network, whose log sent() drains, and manual timers that tick when a test calls their owner's
 * onTimer(). A parameterised suite built on it crosses ways of losing the mouse with held jog
 * controls. The last fixture runs the page against the unit simulator over loopback, stepping the
 * simulator's clock and the console's timers together.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "console/jog_repeat.h"
#include "pages/browse/browse_sync.h"
#include "pages/browse/jog_control.h"
#include "platform/qt_unit_network.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/simulated_units.h"
#include "tests/ui/window_harness.h"
#include "ui/api_tab_ctrl.h"
#include "ui/machine_state_bar.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Positions in the tab control, as setCurrentIndex() and pageWindow() take them.
constexpr int kConnectionTab = 0;
constexpr int kStepTab = 2;
constexpr int kBrowseTab = 3;
constexpr int kBrowseButton = 1116, kGotoButton = 1117, kSyncButton = 1138,
              kSyncBrowseButton = 1139, kStopButton = 1141;
constexpr int kSpeedSlider = 1122, kBrowseSlider = 1123, kDampingSlider = 1145;
constexpr int kBrowseAllForwards = 1124, kBrowseAllBackwards = 1125;
// Control ids by unit index. Units 0 to 3 and 4 to 9 lie in two separate runs of numbers, so an id
// has to be looked up and cannot be counted on from the first one.
constexpr int kHhbSpeedIds[kUnitCount] = {1118, 1119, 1120, 1121, 1198,
                                          1199, 1200, 1201, 1202, 1203};
constexpr int kBackwardIds[kUnitCount] = {1126, 1128, 1130, 1132, 1204,
                                          1206, 1208, 1210, 1212, 1214};
constexpr int kForwardIds[kUnitCount] = {1127, 1129, 1131, 1133, 1205,
                                         1207, 1209, 1211, 1213, 1215};
constexpr int kMasterIds[kUnitCount] = {1134, 1135, 1136, 1137, 1216, 1217, 1218, 1219, 1220, 1221};
// The indices have gaps, so a command addressed by position in this list, and not by unit index,
// would show up in the log.
constexpr int kConnectedUnits[] = {0, 2, 5};

// The console with units 1, 3 and 6 (indices 0, 2, 5) connected and idle, and the Browse page
// shown; the main window's jog repeat and the page's timers fire only when a test says so.
class BrowsePageDialogTest : public ::testing::Test {
protected:
    BrowsePageDialogTest() {
        for (int unit : kConnectedUnits) {
            net_.attach(harness_.context, unit);
        }
        harness_.window->tabs()->setCurrentIndex(kBrowseTab);
    }

    template <typename Widget = QWidget>
    Widget* control(int id) const {
        return harness_.control<Widget>(id);
    }
    QWidget* pageWindow() const { return harness_.window->tabs()->pageWindow(kBrowseTab); }
    BrowseSync& sync() { return harness_.window->browsePage().sync(); }
    // The timers of this page's sync and follow; timers() without an index gives the main
    // window's, where the jog repeat runs.
    test_support::ManualTimerService& pageTimers() { return harness_.timers(2); }

    void press(int id) { QTest::mousePress(control(id), Qt::LeftButton); }
    void release(int id) { QTest::mouseRelease(control(id), Qt::LeftButton); }
    void click(int id) { QTest::mouseClick(control(id), Qt::LeftButton); }
    // Calls the supervisor directly, whether or not the repeat timer is running, so a test checks
    // repeating() as well.
    void repeatTick() { harness_.window->supervisor().onTimer(kJogRepeatTimerId); }
    // A key with Shift held, sent to the focused control as the windowing system would.
    void key(QEvent::Type type, Qt::Key key, bool autoRepeat = false) {
        // Without a focused control inside the window, the window itself gets the event.
        QWidget* target = harness_.window->focusWidget();
        // The Shift key's own event carries no modifier; other keys are sent as if Shift were
        // down.
        QKeyEvent event(type, key, key == Qt::Key_Shift ? Qt::NoModifier : Qt::ShiftModifier,
                        QString(), autoRepeat);
        QApplication::sendEvent(target != nullptr ? target : harness_.window.get(), &event);
    }
    bool repeating() { return harness_.timers().isRunning(kJogRepeatTimerId); }

    // Commands sent since the last call.
    std::vector<std::string> sent() {
        // Some tests call this for its effect alone, to drop the commands they do not want to
        // check.
        std::vector<std::string> log = net_.log();
        net_.sent.clear();
        return log;
    }
    // Builds the log of a jog of all connected units, in ascending index: speed "1" gives
    // "0:BrowseSpeed(1, param 65535)" and the same for 2 and 5. A jog of one unit carries that
    // unit's index as param instead, which is how the tests tell the two apart.
    static std::vector<std::string> ToEveryUnit(const std::string& speed) {
        std::vector<std::string> lines;
        for (int unit : kConnectedUnits) {
            lines.push_back(std::to_string(unit) + ":BrowseSpeed(" + speed + ", param 65535)");
        }
        return lines;
    }
    // Writes straight into the console's unit table, so the page sees the new state and frame
    // without a status poll.
    void placeUnit(int unit, std::int16_t runState, float frame) {
        harness_.context.unitTable.units[unit].runState = runState;
        harness_.context.unitTable.units[unit].framePosition = frame;
    }

    // Declared before harness_, which is built from it; members are destroyed in reverse order, so
    // the network outlives the window.
    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_};
};

// Places are written in dialog units and converted through the page's own LayoutUnits, so the
// expected pixels follow the page and are not fixed numbers.
TEST_F(BrowsePageDialogTest, ControlsCarryTheirIdsNamesHoverTextsAndPlaces) {
    const ui::DialogUnits units = ui::LayoutUnits(*pageWindow());
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // Texts number units from 1, while ids and columns go by the index from 0.
        const QString number = QString::number(unit + 1);
        auto* hhbSpeed = control<QLineEdit>(kHhbSpeedIds[unit]);
        ASSERT_NE(hhbSpeed, nullptr) << unit;
        EXPECT_EQ(hhbSpeed->accessibleName(), "HHB speed unit " + number);
        EXPECT_EQ(hhbSpeed->text(), " Unused ?");
        EXPECT_TRUE(hhbSpeed->isReadOnly());
        EXPECT_EQ(hhbSpeed->toolTip(), "Not Done Yet - unit " + number);
        EXPECT_EQ(hhbSpeed->geometry(), units.toPixels(ui::PageColumnX(unit) + 13, 19, 38, 14));

        auto* backwards = control<QPushButton>(kBackwardIds[unit]);
        auto* forwards = control<QPushButton>(kForwardIds[unit]);
        EXPECT_EQ(backwards->text(), "<");
        EXPECT_EQ(backwards->accessibleName(), "Browse backwards unit " + number);
        EXPECT_EQ(backwards->toolTip(),
                  "Browse this Tarlo backwards (or press its number, then hold Shift+Left on this "
                  "page) - unit " +
                      number);
        EXPECT_EQ(backwards->geometry(),
                  units.toPixels(
                      ui::TouchPlace(backwards, ui::Du(ui::PageColumnX(unit) + 6, 60, 20, 12))));
        EXPECT_EQ(forwards->text(), ">");
        EXPECT_EQ(forwards->accessibleName(), "Browse forwards unit " + number);
        EXPECT_EQ(forwards->toolTip(),
                  "Browse this Tarlo forwards (or press its number, then hold Shift+Right on this "
                  "page) - unit " +
                      number);
        EXPECT_EQ(forwards->geometry(),
                  units.toPixels(
                      ui::TouchPlace(forwards, ui::Du(ui::PageColumnX(unit) + 27, 60, 20, 12))));

        auto* master = control<QRadioButton>(kMasterIds[unit]);
        EXPECT_EQ(master->accessibleName(), "Master unit " + number);
        EXPECT_EQ(master->text(), "");
        // Unit index 0 is the master until another radio button is chosen.
        EXPECT_EQ(master->isChecked(), unit == 0);
        // All on one line inside the Master frame.
        test_support::ExpectAtLayoutPlace(master,
                                          units.toPixels(ui::PageColumnX(unit) + 21, 163, 16, 10));
    }
    const struct {
        int id;
        const char* caption;
        const char* accessibleName;
        const char* hoverText;
    } pageWide[] = {
        {kBrowseButton, "Browse", "Browse", "Put All Tarlos in Browse Mode"},
        {kGotoButton, "Goto", "Goto", "Execute any needed Goto"},
        {kSyncButton, "Sync", "Sync", "Sync up Tarlos that are not on the same frame"},
        {kSyncBrowseButton, "Sync Browse", "Sync Browse", "Make all Tarlos follow the master"},
        {kStopButton, "STOP", "STOP", "Stop All"},
        {kBrowseAllForwards, ">", "Browse All forwards",
         "Browse All Forwards (or press A, then hold Shift+Right on this page)"},
        {kBrowseAllBackwards, "<", "Browse All backwards",
         "Browse All Backwards (or press A, then hold Shift+Left on this page)"},
    };
    for (const auto& expected : pageWide) {
        auto* button = control<QPushButton>(expected.id);
        ASSERT_NE(button, nullptr) << expected.id;
        EXPECT_EQ(button->text(), expected.caption);
        EXPECT_EQ(button->accessibleName(), expected.accessibleName);
        EXPECT_EQ(button->toolTip(), expected.hoverText);
        // In a dialog, Qt lets Enter press an auto-default button, which here could send a command
        // to the units by accident.
        EXPECT_FALSE(button->autoDefault()) << expected.id;
    }
    // The last unit's backward button stands for the per-unit jog buttons, which the table above
    // does not hold.
    for (int jogId : {kBrowseAllForwards, kBackwardIds[9]}) {
        EXPECT_FALSE(control<QPushButton>(jogId)->autoDefault()) << jogId;
    }
    EXPECT_EQ(control(kBrowseAllForwards)->geometry(), units.toPixels(214, 92, 22, 14));
    EXPECT_EQ(control(kBrowseSlider)->geometry(), units.toPixels(73, 129, 241, 15));
}

TEST_F(BrowsePageDialogTest, SlidersStartWithTheirRangesAndPositions) {
    const struct {
        int id;
        const char* accessibleName;
        int minimum, maximum, position;
    } sliders[] = {
        {kSpeedSlider, "Speed", 0, 100, 50},
        {kDampingSlider, "Damping", 1, 30, 10},
        {kBrowseSlider, "Browse slider", 0, 100, 50},
    };
    for (const auto& expected : sliders) {
        auto* slider = control<QSlider>(expected.id);
        ASSERT_NE(slider, nullptr) << expected.id;
        EXPECT_EQ(slider->accessibleName(), expected.accessibleName);
        EXPECT_EQ(slider->orientation(), Qt::Horizontal);
        EXPECT_EQ(slider->minimum(), expected.minimum);
        EXPECT_EQ(slider->maximum(), expected.maximum);
        EXPECT_EQ(slider->value(), expected.position);
    }
    // The browse slider's first position counts as drawn.
    EXPECT_EQ(harness_.statusLine(), "Slider at 0.00");
    // Until a control picks a single unit, a jog is aimed at all of them.
    EXPECT_EQ(harness_.context.jogTarget, kAllUnitsTarget);
    // The damping is the slider's position itself, not a share of its range.
    EXPECT_EQ(sync().damping(), 10.0f);
}

TEST_F(BrowsePageDialogTest, BrowseAllButtonsBrowseEveryConnectedUnitWhileHeld) {
    const struct {
        int id;
        const char* speed;
    } cases[] = {{kBrowseAllForwards, "1"}, {kBrowseAllBackwards, "-1"}};
    // The press sends its speed at once and starts the 200 ms repeat, each tick sends it again,
    // and the release sends speed 0 and stops the timer. Since sent() empties the log at each
    // check, a doubled or late command would fail the comparison.
    for (const auto& c : cases) {
        press(c.id);
        EXPECT_EQ(sent(), ToEveryUnit(c.speed)) << c.id;
        EXPECT_EQ(harness_.timers().periodOf(kJogRepeatTimerId), 200);
        for (int tick = 0; tick < 3; ++tick) {
            repeatTick();
            EXPECT_EQ(sent(), ToEveryUnit(c.speed)) << c.id << " tick " << tick;
        }
        release(c.id);
        EXPECT_EQ(sent(), ToEveryUnit("0")) << c.id;
        EXPECT_FALSE(repeating()) << c.id;
    }
    EXPECT_THAT(harness_.boxes, IsEmpty());
}

// Shift+Right and Shift+Left hold the Browse All buttons: the same commands at the same
// repetition, speed 0 at the release of either key; the keys' auto-repeat neither sends nor
// outlives the hold.
TEST_F(BrowsePageDialogTest, ShiftArrowsHeldJogEveryUnitLikeTheBrowseAllButtons) {
    // The first row ends its hold by letting go of the arrow, the second by letting go of Shift
    // while the arrow is still down.
    const struct {
        Qt::Key arrow;
        Qt::Key released;
        const char* speed;
    } cases[] = {{Qt::Key_Right, Qt::Key_Right, "1"}, {Qt::Key_Left, Qt::Key_Shift, "-1"}};
    for (const auto& c : cases) {
        key(QEvent::KeyPress, c.arrow);
        EXPECT_EQ(sent(), ToEveryUnit(c.speed)) << c.speed;
        // A held key repeats as pairs of release and press, both flagged as auto-repeat. If that
        // release counted as a real one, the jog would stop and start again with each pair.
        key(QEvent::KeyRelease, c.arrow, true);
        key(QEvent::KeyPress, c.arrow, true);
        EXPECT_THAT(sent(), IsEmpty()) << c.speed;
        repeatTick();
        EXPECT_EQ(sent(), ToEveryUnit(c.speed)) << c.speed;
        key(QEvent::KeyRelease, c.released);
        EXPECT_EQ(sent(), ToEveryUnit("0")) << c.speed;
        EXPECT_FALSE(repeating()) << c.speed;
        // With Shift let go first, the arrow is still down and goes on repeating; such a press
        // must not begin a new hold.
        key(QEvent::KeyPress, c.arrow, true);
        EXPECT_THAT(sent(), IsEmpty()) << c.speed;
        EXPECT_FALSE(repeating()) << c.speed;
    }
}

// A unit's number key makes Shift+Right / Shift+Left jog that unit alone, with the release rules
// of its buttons; another choice ends a hold first, and A jogs every unit again.
TEST_F(BrowsePageDialogTest, NumberKeysChooseTheUnitTheShiftArrowsJog) {
    // Unit choices are typed without Shift, which key() would add.
    const auto plainKey = [this](Qt::Key pressed) {
        QKeyEvent event(QEvent::KeyPress, pressed, Qt::NoModifier);
        QApplication::sendEvent(harness_.window->focusWidget(), &event);
    };
    // Key 3 chooses unit index 2, which is the number the log and the param show.
    plainKey(Qt::Key_3);
    EXPECT_THAT(harness_.window->machineStateBar().summaryLine()->text().toStdString(),
                ::testing::HasSubstr("Jog unit 3"));
    key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_THAT(sent(), ElementsAre("2:BrowseSpeed(1, param 2)"));
    repeatTick();
    EXPECT_THAT(sent(), ElementsAre("2:BrowseSpeed(1, param 2)"));
    // Choosing unit 6 while the arrow still holds unit 3 sends unit 3 its speed 0 and stops the
    // repeat. Without that, unit 3 would be left moving, because the later release goes to the new
    // target.
    plainKey(Qt::Key_6);
    EXPECT_THAT(sent(), ElementsAre("2:BrowseSpeed(0, param 2)"));
    EXPECT_FALSE(repeating());
    key(QEvent::KeyPress, Qt::Key_Left);
    EXPECT_THAT(sent(), ElementsAre("5:BrowseSpeed(-1, param 5)"));
    key(QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_THAT(sent(), ElementsAre("5:BrowseSpeed(0, param 5)"));

    // After A the param is 65535 again and one press reaches all three connected units.
    plainKey(Qt::Key_A);
    key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(sent(), ToEveryUnit("1"));
    key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(sent(), ToEveryUnit("0"));
}

// The window losing the focus or a stop ends a keyboard jog: a key release may never come.
TEST_F(BrowsePageDialogTest, AKeyboardJogEndsWhenTheWindowLosesTheFocusOrAtAStop) {
    key(QEvent::KeyPress, Qt::Key_Right);
    sent();
    // Sent straight to the window, so no second window has to take the focus; the mouse-loss tests
    // below do that for real.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(harness_.window.get(), &deactivate);
    EXPECT_EQ(sent(), ToEveryUnit("0"));
    EXPECT_FALSE(repeating());

    key(QEvent::KeyPress, Qt::Key_Right);
    sent();
    click(kStopButton);
    EXPECT_FALSE(repeating());
    key(QEvent::KeyRelease, Qt::Key_Right);
    // After a stop nothing but the stop goes out, not even speed 0.
    EXPECT_THAT(sent(), ::testing::Each(::testing::HasSubstr(":Stop")));
}

// Elsewhere the arrows are the focused control's: another page, or a text field.
TEST_F(BrowsePageDialogTest, ShiftArrowsJogOnlyWhileTheBrowsePageIsShown) {
    harness_.window->tabs()->setCurrentIndex(kStepTab);
    key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_FALSE(repeating());
}

TEST_F(BrowsePageDialogTest, UnitButtonBrowsesItsUnitAlone) {
    // Index 2 is unit 3 to the operator. Press, tick and release send one command each, with the
    // index as param.
    press(kBackwardIds[2]);
    EXPECT_THAT(sent(), ElementsAre("2:BrowseSpeed(-1, param 2)"));
    repeatTick();
    EXPECT_THAT(sent(), ElementsAre("2:BrowseSpeed(-1, param 2)"));
    release(kBackwardIds[2]);
    EXPECT_THAT(sent(), ElementsAre("2:BrowseSpeed(0, param 2)"));
    EXPECT_FALSE(repeating());
}

TEST_F(BrowsePageDialogTest, UnitButtonOfAnUnconnectedUnitStillSendsAndRepeats) {
    // Unit 7 still holds a socket but is not connected: the jog sends to it all the same and
    // leaves it to the exchange to report.
    net_.attach(harness_.context, 6);
    // Cleared after attach(), so the unit keeps its socket and merely counts as not connected.
    harness_.context.unitTable.units[6].connected = 0;
    press(kForwardIds[6]);
    EXPECT_THAT(sent(), ElementsAre("6:BrowseSpeed(1, param 6)"));
    EXPECT_TRUE(repeating());
    repeatTick();
    EXPECT_THAT(sent(), ElementsAre("6:BrowseSpeed(1, param 6)"));
    release(kForwardIds[6]);
    EXPECT_THAT(sent(), ElementsAre("6:BrowseSpeed(0, param 6)"));
    EXPECT_FALSE(repeating());

    // Without any socket the exchange fails; the jog goes on until the release all the same.
    press(kForwardIds[7]);
    EXPECT_TRUE(repeating());
    // The failed exchange must clear neither the target nor the repeat timer; the release is what
    // ends the hold.
    EXPECT_EQ(harness_.context.jogTarget, 7);
    repeatTick();
    EXPECT_TRUE(repeating());
    release(kForwardIds[7]);
    EXPECT_FALSE(repeating());
}

TEST_F(BrowsePageDialogTest, SliderDraggedRepeatsItsSpeedAndSpringsBackOnRelease) {
    auto* slider = control<QSlider>(kBrowseSlider);
    QPoint at = slider->rect().center();  // on the thumb, which rests in the middle
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    // Unlike a button, the thumb sends nothing when pressed; the press starts the repeat, and the
    // ticks send whatever speed the thumb shows by then.
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_TRUE(repeating());
    // Moves one pixel at a time, because how many pixels make one step depends on the slider's
    // width and style. The second condition ends the loop at the slider's edge, and the assertion
    // below then reports that 75 was not reached.
    while (slider->value() < 75 && at.x() < slider->width()) {
        at.rx() += 1;
        QTest::mouseMove(slider, at);
    }
    ASSERT_EQ(slider->value(), 75);
    // 75 is 25 of the 50 steps from the centre to the right end, so the speed is 25 / 50 = 0.5.
    EXPECT_EQ(harness_.statusLine(), "Slider at 0.50");
    for (int tick = 0; tick < 2; ++tick) {
        repeatTick();
        EXPECT_EQ(sent(), ToEveryUnit("0.5")) << tick;
    }

    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    EXPECT_EQ(sent(), ToEveryUnit("0"));
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(harness_.statusLine(), "Slider at 0.00");
    // The stored speed returns to 0 together with the thumb, so nothing of this drag is left for
    // the next hold.
    EXPECT_EQ(harness_.context.jogSpeed, 0.0f);
    EXPECT_FALSE(repeating());
}

// A press on the groove right of the thumb pages the thumb towards it; the held jog browses at
// the speed the thumb shows.
TEST_F(BrowsePageDialogTest, SliderPressedOnItsGrooveBrowsesAtTheThumbsNewSpeed) {
    auto* slider = control<QSlider>(kBrowseSlider);
    // Close to the right end, well away from the thumb resting in the middle.
    const QPoint onTheGroove(slider->width() - 4, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, onTheGroove);
    // How far one page step moves the thumb is left to the slider, so the test reads the new
    // position and works out the expected speed from it.
    ASSERT_GT(slider->value(), 50);
    const float speed = SliderSpeed(slider->value());
    EXPECT_EQ(harness_.context.jogSpeed, speed);
    repeatTick();
    // %g drops trailing zeros, which matches how the log writes speeds, such as 0.5 or 1.
    EXPECT_EQ(sent(), ToEveryUnit(FormatBounded("%g", speed).c_str()));

    QTest::mouseRelease(slider, Qt::LeftButton, {}, onTheGroove);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(sent(), ToEveryUnit("0"));
}

// The thumb leaves the centre only under the mouse that holds it; the keyboard browses with
// Shift+Right and Shift+Left, from the slider too.
TEST_F(BrowsePageDialogTest, KeysAndTheWheelLeaveTheSliderAtRest) {
    auto* slider = control<QSlider>(kBrowseSlider);
    slider->setFocus();
    // These are the keys a plain QSlider moves by; here they must leave the thumb at 50.
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp,
                              Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End}) {
        QTest::keyClick(slider, key);
        EXPECT_EQ(slider->value(), 50) << QKeySequence(key).toString().toStdString();
    }
    const QPoint centre = slider->rect().center();
    // An angle delta of 120 is one notch of an ordinary mouse wheel, which would move a plain
    // QSlider.
    QWheelEvent wheel(centre, slider->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(harness_.statusLine(), "Slider at 0.00");
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_FALSE(repeating());

    // The slider still has the focus, so key() delivers Shift+Right to it; the jog must start from
    // there and leave the thumb where it is.
    key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_EQ(sent(), ToEveryUnit("1"));
    key(QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_EQ(sent(), ToEveryUnit("0"));
    EXPECT_EQ(slider->value(), 50);
}

TEST_F(BrowsePageDialogTest, BrowseAndGotoButtonsReachTheirOperations) {
    // A browse request goes to all connected units or to none: state 7 on unit index 2 alone keeps
    // the other two from getting BrowseMode as well. A goto goes just to the units that are ready
    // for it, and the status line is left naming the last one sent, unit 6.
    const struct {
        int id;
        std::int16_t runStates[3];  // of the connected units, in order
        std::vector<std::string> log;
        const char* status;
    } cases[] = {
        {kBrowseButton,
         {0, run_state::kBrowsing, 2},
         {"0:BrowseMode", "2:BrowseMode", "5:BrowseMode"},
         "Browse sent to All "},
        {kBrowseButton, {0, 7, 0}, {}, "Tarlo 3 is in a run state"},
        {kGotoButton,
         {run_state::kGotoReady, 0, run_state::kGotoReady},
         {"0:Goto", "5:Goto"},
         "Tarlo 6 sent Goto"},
    };
    for (const auto& c : cases) {
        // All three units are placed afresh for each row, so no row depends on what the one before
        // it left behind.
        for (int i = 0; i < 3; ++i) {
            placeUnit(kConnectedUnits[i], c.runStates[i], 0.0f);
        }
        click(c.id);
        EXPECT_EQ(sent(), c.log) << c.id;
        EXPECT_EQ(harness_.statusLine(), c.status) << c.id;
    }
}

TEST_F(BrowsePageDialogTest, SyncSyncBrowseAndStopDriveTheSynchronisation) {
    // Unit index 0 is the master by default. Index 2 is 10 frames behind it and index 5 is level
    // with it, so index 2 is the one unit that needs correcting.
    placeUnit(0, run_state::kBrowsing, 100.0f);
    placeUnit(2, run_state::kBrowsing, 90.0f);
    placeUnit(5, run_state::kBrowsing, 100.0f);

    click(kSyncButton);
    EXPECT_THAT(sent(), ElementsAre("2:Stop"));
    EXPECT_EQ(harness_.statusLine(), "Tarlo 3 sent Stop");
    EXPECT_EQ(pageTimers().periodOf(kSyncTimerId), 200);

    // Following replaces the sync that is still under way: its 200 ms timer stops and the 100 ms
    // follow timer takes over.
    click(kSyncBrowseButton);
    EXPECT_FALSE(pageTimers().isRunning(kSyncTimerId));
    EXPECT_EQ(pageTimers().periodOf(kFollowTimerId), 100);
    sync().onTimer(kFollowTimerId);
    // The frame error is 100 - 90 = 10, and the damping of 10 divides it to speed 1. Unit index 5
    // has no error and gets no command.
    EXPECT_THAT(sent(), ElementsAre("2:BrowseSpeed(1)"));
    // The Damping slider divides the frame error.
    control<QSlider>(kDampingSlider)->setValue(20);
    // The same error of 10 divided by the new damping of 20 gives 0.5, so a moved slider takes
    // effect at the next tick.
    sync().onTimer(kFollowTimerId);
    EXPECT_THAT(sent(), ElementsAre("2:BrowseSpeed(0.5)"));

    // Stop goes to the master too and ends the following; a timer left running would send new
    // speeds to the units just stopped.
    click(kStopButton);
    EXPECT_THAT(sent(), ElementsAre("0:Stop", "2:Stop", "5:Stop"));
    EXPECT_FALSE(pageTimers().isRunning(kSyncTimerId));
    EXPECT_FALSE(pageTimers().isRunning(kFollowTimerId));
    EXPECT_THAT(harness_.boxes, IsEmpty());
}

TEST_F(BrowsePageDialogTest, MasterRadiosChooseOneMaster) {
    QTest::mouseClick(control<QRadioButton>(kMasterIds[2]), Qt::LeftButton);
    EXPECT_EQ(sync().masterUnit(), 2);
    // A unit that is not connected can be chosen as master; the refusal comes when Sync is
    // clicked.
    QTest::mouseClick(control<QRadioButton>(kMasterIds[9]), Qt::LeftButton);
    EXPECT_EQ(sync().masterUnit(), 9);
    // Walks all units, since choosing one master must clear the one chosen before.
    for (int unit = 0; unit < kUnitCount; ++unit) {
        EXPECT_EQ(control<QRadioButton>(kMasterIds[unit])->isChecked(), unit == 9) << unit;
    }
    // Unit 10 is not connected; the box numbers the master as every text numbers units.
    click(kSyncButton);
    EXPECT_EQ(harness_.boxes, QStringList{"Master 10 is not connected"});
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(BrowsePageDialogTest, SpeedSliderSetsTheSpeedPercentageAndSendsNothing) {
    control<QSlider>(kSpeedSlider)->setValue(70);
    // The slider changes the stored percentage alone; no unit hears of it at this point.
    EXPECT_EQ(harness_.context.speedPercent, 70);
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(BrowsePageDialogTest, PageKeepsItsChoicesAcrossTabChanges) {
    QWidget* page = pageWindow();
    QTest::mouseClick(control<QRadioButton>(kMasterIds[4]), Qt::LeftButton);
    control<QSlider>(kDampingSlider)->setValue(25);
    control<QSlider>(kSpeedSlider)->setValue(30);

    harness_.window->tabs()->setCurrentIndex(kConnectionTab);
    harness_.window->tabs()->setCurrentIndex(kBrowseTab);
    // The same widget comes back, so the page was kept and not rebuilt. The checks that follow
    // compare the controls with the values behind them, as one could survive without the other.
    EXPECT_EQ(pageWindow(), page);
    EXPECT_TRUE(control<QRadioButton>(kMasterIds[4])->isChecked());
    EXPECT_EQ(sync().masterUnit(), 4);
    EXPECT_EQ(control<QSlider>(kDampingSlider)->value(), 25);
    EXPECT_EQ(sync().damping(), 25.0f);
    EXPECT_EQ(control<QSlider>(kSpeedSlider)->value(), 30);
    EXPECT_EQ(harness_.context.speedPercent, 30);
}

// Declared ahead because MouseLoss takes a reference to it, while the class itself needs MouseLoss
// complete for its parameter type.
class JogLosingTheMouse;

// Ways a held jog control loses the mouse before the operator lets go.
struct MouseLoss {
    const char* name;
    // Gets the held widget, and the fixture for losses that concern the whole window.
    std::function<void(JogLosingTheMouse& test, QWidget* control)> takeAway;
};

// Which jog control is held, and the speed its hold repeats.
struct HeldControl {
    const char* name;
    int id;
    // Written as the log writes it, to be handed to ToEveryUnit().
    const char* heldSpeed;
};

// GoogleTest finds PrintTo() by the argument's type and uses it in its messages; without it, a
// failing row would be shown as raw bytes.
void PrintTo(const MouseLoss& loss, std::ostream* out) {
    *out << loss.name;
}
void PrintTo(const HeldControl& held, std::ostream* out) {
    *out << held.name;
}

class JogLosingTheMouse : public BrowsePageDialogTest,
                          public ::testing::WithParamInterface<std::tuple<MouseLoss, HeldControl>> {
protected:
    // The window has to be active before a test can take that away, and the activation arrives
    // through the event loop.
    JogLosingTheMouse() {
        harness_.window->activateWindow();
        QApplication::processEvents();
    }

public:
    // Public, with activateOtherWindow(), because the table of losses calls them from lambdas
    // outside the class, where harness_ cannot be reached.
    void selectOtherTab() { harness_.window->tabs()->setCurrentIndex(kConnectionTab); }
    void activateOtherWindow() {
        elsewhere_.show();
        elsewhere_.activateWindow();
        QApplication::processEvents();
    }

private:
    // A second top-level window, not shown until a test needs it to take the activation.
    QWidget elsewhere_;
};

TEST_P(JogLosingTheMouse, EndsTheJogAsAReleaseWould) {
    const auto& [loss, held] = GetParam();
    QWidget* jog = control(held.id);
    // If the window were not active here, the loss by deactivation would have nothing to take
    // away.
    ASSERT_EQ(QApplication::activeWindow(), harness_.window.get());
    QTest::mousePress(jog, Qt::LeftButton, {}, jog->rect().center());
    sent();  // what the press itself sends is checked elsewhere
    // Proves that the hold is running before it is taken away, so the speed 0 that follows is
    // known to end a live jog.
    repeatTick();
    EXPECT_EQ(sent(), ToEveryUnit(held.heldSpeed));

    loss.takeAway(*this, jog);
    // The loss must send speed 0 exactly once to each connected unit, as a release does; a second
    // one would make the log longer than expected.
    EXPECT_EQ(sent(), ToEveryUnit("0"));
    EXPECT_FALSE(repeating());
    // For the slider, the thumb has to spring back to the centre too, though no release has
    // reached it.
    if (held.id == kBrowseSlider) {
        EXPECT_EQ(control<QSlider>(kBrowseSlider)->value(), 50);
    }

    // A release that still arrives later ends nothing more.
    QTest::mouseRelease(jog, Qt::LeftButton, {}, jog->rect().center());
    EXPECT_THAT(sent(), IsEmpty());
    EXPECT_FALSE(repeating());
}

// Each entry acts while the button is still down, and none of them sends a release; noticing the
// loss is up to the page.
const MouseLoss kMouseLosses[] = {
    {"ControlHidden", [](JogLosingTheMouse&, QWidget* control) { control->hide(); }},
    {"ControlDisabled", [](JogLosingTheMouse&, QWidget* control) { control->setEnabled(false); }},
    {"PageDisabled",
     [](JogLosingTheMouse&, QWidget* control) { control->parentWidget()->setEnabled(false); }},
    {"OtherTabSelected", [](JogLosingTheMouse& test, QWidget*) { test.selectOtherTab(); }},
    {"WindowDeactivated", [](JogLosingTheMouse& test, QWidget*) { test.activateOtherWindow(); }},
    {"PopupOpened",
     [](JogLosingTheMouse&, QWidget* control) {
         // A popup takes over the mouse, so the held control would not see the release. popup()
         // returns at once, where exec() would wait here until the menu closed. Events are
         // processed while the menu is open, and it is closed again before the checks run.
         QMenu menu(control);
         menu.addAction(QStringLiteral("About"));
         menu.popup(control->mapToGlobal(QPoint()));
         QApplication::processEvents();
         menu.close();
     }},
};

const HeldControl kHeldControls[] = {
    {"BrowseAllForwards", kBrowseAllForwards, "1"},
    // Pressed on the thumb at rest: held, the slider repeats its centre's speed.
    {"BrowseSlider", kBrowseSlider, "0"},
};

// Combines the six losses with the two controls into twelve tests.
INSTANTIATE_TEST_SUITE_P(Losses, JogLosingTheMouse,
                         ::testing::Combine(::testing::ValuesIn(kMouseLosses),
                                            ::testing::ValuesIn(kHeldControls)),
                         [](const ::testing::TestParamInfo<JogLosingTheMouse::ParamType>& row) {
                             // GoogleTest accepts just letters, digits and underscores in these
                             // names and needs them to be unique, so control and loss are joined
                             // as in BrowseSlider_PopupOpened.
                             return std::string(std::get<1>(row.param).name) + "_" +
                                    std::get<0>(row.param).name;
                         });

constexpr int kSimUnits = 3;
constexpr float kMasterFrame = 100.0f;

// Three simulated units opened from the Connection page over loopback. The test steps the
// simulator's clock and fires the console's timers at their periods.
class BrowsePageDialogWithSimulator : public ::testing::Test {
protected:
    // The simulator is started first, because the console connects to the port it was given, and
    // the units are placed before anything connects. A failed assertion here keeps the test body
    // from running.
    void SetUp() override {
        ASSERT_TRUE(sim_.start());
        sim_.server.placeUnit(0, run_state::kBrowsing, kMasterFrame);
        // Unit index 1 browses 8 frames behind the master, and index 2 is 20 behind and still
        // running, so the sync has to deal with two different starting states.
        sim_.server.placeUnit(1, run_state::kBrowsing, 92.0f);
        sim_.server.placeUnit(2, run_state::kRunning, 80.0f);
        ASSERT_TRUE(harness_.openUnits(kSimUnits, sim_.server.port()));
        harness_.window->tabs()->setCurrentIndex(kBrowseTab);
    }

    // Static, because it supplies the initialiser of sim_ while the fixture is still being built.
    static sim::SimConfig ThreeUnits() {
        sim::SimConfig config;
        config.units = kSimUnits;
        // At full speed every goto of this sync stays under a second.
        config.unit.initialSpeed = 1.0f;
        return config;
    }

    // Runs the console in steps of the quickest timer's 100 ms: the Follow timer fires every
    // step, the Sync timer and the jog repeat every second step, the status poll every fifth.
    void run(
        std::chrono::milliseconds duration,
        const std::function<bool()>& until = [] { return false; }) {
        // Counts simulated time, not real time: two seconds are 20 steps, with 20 follow ticks, 10
        // sync or jog ticks and 4 status polls at most. The condition is tested before each step,
        // so one that already holds lets no time pass.
        for (auto elapsed = kTick; elapsed <= duration && !until(); elapsed += kTick) {
            // The clock moves before the timers fire, so the commands and polls of this step meet
            // units that have already moved on by 100 ms.
            sim_.clock.advance(kTick);
            ++ticks_;
            firePageTimer(kFollowTimerId, 1);
            firePageTimer(kSyncTimerId, 2);
            fireMainWindowTimer(kJogRepeatTimerId, 2);
            fireMainWindowTimer(kStatusPollTimerId, 5);
            ASSERT_TRUE(harness_.settle());
        }
    }
    // The step count is shared by all timers and not reset when one starts, so a timer first fires
    // at the next multiple of its period: started after step 7 with everyTicks 5, it fires at step
    // 10. Whether it runs is asked just before firing, so a timer stopped earlier in the same step
    // stays silent.
    bool due(const test_support::ManualTimerService& timers, int timerId, int everyTicks) const {
        return timers.isRunning(timerId) && ticks_ % everyTicks == 0;
    }
    void firePageTimer(int timerId, int everyTicks) {
        if (due(pageTimers(), timerId, everyTicks)) {
            sync().onTimer(timerId);
        }
    }
    // The jog repeat and the status poll belong to the supervisor, the page's two timers to its
    // sync; an id has to go to the owner that started it.
    void fireMainWindowTimer(int timerId, int everyTicks) {
        if (due(harness_.timers(), timerId, everyTicks)) {
            harness_.window->supervisor().onTimer(timerId);
        }
    }
    BrowseSync& sync() { return harness_.window->browsePage().sync(); }
    test_support::ManualTimerService& pageTimers() { return harness_.timers(2); }
    sim::UnitSnapshot unit(int index) { return sim_.server.unitState(index).value(); }

    static constexpr std::chrono::milliseconds kTick{100};
    // The order matters: the window is built on the network and connects to the simulator, and
    // destruction in reverse takes the window down first, then the network and the simulator.
    test_support::SimulatedUnits sim_{ThreeUnits()};
    platform::QtUnitNetwork network_;
    test_support::WindowHarness harness_{network_};
    int ticks_ = 0;
};

TEST_F(BrowsePageDialogWithSimulator, SyncThenSyncBrowseBringsTheOthersOntoTheJoggedMaster) {
    // Polls once before the click, so that Sync compares the states and frames the units were
    // given in the simulator.
    harness_.window->supervisor().onTimer(kStatusPollTimerId);
    ASSERT_TRUE(harness_.settle());
    QTest::mouseClick(harness_.control<QPushButton>(kSyncButton), Qt::LeftButton);
    ASSERT_TRUE(harness_.settle());
    // Six seconds is a limit of 60 steps; the run ends as soon as the sync reports that it is
    // done.
    run(std::chrono::seconds(6), [this] { return sync().syncState() == SyncState::Done; });
    ASSERT_EQ(sync().syncState(), SyncState::Done);
    EXPECT_EQ(harness_.statusLine(), "All Browsing in Sync now");
    for (int other = 1; other < kSimUnits; ++other) {
        EXPECT_EQ(unit(other).runState, run_state::kBrowsing) << other;
        // Compared exactly, since the sync must leave the others on the master's very frame and
        // not merely near it.
        EXPECT_EQ(unit(other).frame, kMasterFrame) << other;
    }

    QTest::mouseClick(harness_.control<QPushButton>(kSyncBrowseButton), Qt::LeftButton);
    auto* masterForwards = harness_.control<QPushButton>(kForwardIds[0]);
    // Held for two simulated seconds: the repeat keeps jogging the master alone, while the follow
    // timer sends the other two after it.
    QTest::mousePress(masterForwards, Qt::LeftButton);
    ASSERT_TRUE(harness_.settle());
    run(std::chrono::seconds(2));
    QTest::mouseRelease(masterForwards, Qt::LeftButton);
    ASSERT_TRUE(harness_.settle());
    // The master must really have travelled, or the others could end up near it without having
    // followed.
    EXPECT_GT(unit(0).frame, kMasterFrame + 40.0f);
    // The others trail while the master moves, and these 40 further follow steps let them catch
    // up. Their speed shrinks with the error, about 0.5 for 5 frames at the default damping of 10,
    // so the last part closes slowly.
    run(std::chrono::seconds(4));

    for (int other = 1; other < kSimUnits; ++other) {
        EXPECT_EQ(unit(other).runState, run_state::kBrowsing) << other;
        // A tolerance of half a frame is used here, because following closes in on the master
        // gradually and need not land on its exact frame.
        EXPECT_NEAR(unit(other).frame, unit(0).frame, 0.5f) << other;
    }
    EXPECT_TRUE(harness_.boxes.isEmpty()) << harness_.boxes.join('|').toStdString();
}

}  // namespace
}  // namespace orvanta

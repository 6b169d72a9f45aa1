/*
 * Checks that Return and keypad Enter press no button unless that button has the focus, in the
 * main window and in the boxes it opens. The fixture shows the main window with the remote motion
 * switch in its bar and records each flip of it; a helper opens the other windows in a fixed
 * order. One helper class collects the names of pressed buttons while a function sends the keys to
 * the shown controls that are no buttons. The last tests work the switch itself by mouse, Tab,
 * Return and Space.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <string>
#include <vector>

#include "tests/support/fake_unit_network.h"
#include "tests/support/log_texts.h"
#include "tests/ui/window_harness.h"
#include "ui/about_dialog.h"
#include "ui/api_tab_ctrl.h"
#include "ui/machine_state_bar.h"
#include "ui/qt_reporter.h"
#include "ui/quit_guard.h"
#include "ui/remote_motion_switch.h"

namespace orvanta {
namespace {

using ::testing::IsEmpty;

constexpr int kControlTab = 1;
constexpr int kGotoFrameEdit = 1101;

// The main window as the console shows it while OSC listens, the "Remote motion" switch in its
// bar before it first shows, every page created; beside it the other windows it opens.
class ConsoleWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        armSwitch_ = new ui::RemoteMotionSwitch(
            false, [this](bool armed) { flips_.push_back(armed ? "armed" : "disarmed"); });
        harness_.window->machineStateBar().addTrailingWidget(armSwitch_);
        // Hidden while its pages are visited, so that the show below comes with the switch already
        // in place.
        harness_.window->hide();
        // Counts down so that the visits end on page 0, the page the tests start from.
        for (int tab = harness_.window->tabs()->count() - 1; tab >= 0; --tab) {
            harness_.window->tabs()->setCurrentIndex(tab);
        }
        harness_.window->show();
        // Lets the show events be handled before a test sets the focus or sends keys.
        QCoreApplication::processEvents();
    }

    struct Window {
        std::string name;
        // Turns null when the widget is destroyed, so a test can tell a box that was closed and
        // deleted from one still open.
        QPointer<QWidget> widget;
    };

    // Opens four windows beside the main one and returns them in a fixed order, which the expected
    // button texts of the focus test rely on. The callbacks do nothing, as the tests look at the
    // windows alone.
    std::vector<Window> otherWindows() {
        QWidget* main = harness_.window.get();
        auto* about = new ui::CAboutDlg(main);
        about->setAttribute(Qt::WA_DeleteOnClose);
        ui::ShowBesideConsole(about);
        ui::OpenMessageBox(BoxMessage("Tarlo 3 Connection Refused"), main, [] {});
        // The box is looked up as the last message box directly under the main window, so this has
        // to come before the two questions below are opened.
        QWidget* box = main->findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly).back();
        return {
            {"About box", about},
            {"message box", box},
            {"quit question", ui::OpenQuitQuestion(main, {"Tarlo 1 Running"}, [] {})},
            {"disconnect question",
             ui::OpenDisconnectQuestion(main, "Tarlo 1 is moving (Running)", [] {})},
        };
    }

    std::vector<std::string> log() const { return test_support::LogTexts(harness_.context.log); }

    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_};
    ui::RemoteMotionSwitch* armSwitch_ = nullptr;
    // One entry for each flip, in order, so a switch flipped there and back still shows as two
    // entries.
    std::vector<std::string> flips_;
};

// Names each push button of `window` that is pressed from here on.
class PressWatch {
public:
    explicit PressWatch(QWidget* window) {
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            // Uses pressed and not clicked, so a button that merely goes down is counted too.
            QObject::connect(button, &QPushButton::pressed, window,
                             [this, button] { pressed.push_back(Name(button)); });
        }
    }
    // The accessible name comes first, with the button's text for buttons that have none.
    static std::string Name(const QPushButton* button) {
        return (button->accessibleName().isEmpty() ? button->text() : button->accessibleName())
            .toStdString();
    }
    std::vector<std::string> pressed;
};

// Return and keypad Enter sent to every shown control of `window` that is no button, and to
// the window itself, as when the focus is there.
void PressReturnAwayFromTheButtons(QWidget* window) {
    // The targets are gathered before the first key goes out, so what a key shows or hides does
    // not change the list being walked.
    std::vector<QWidget*> targets{window};
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Leaves out check boxes and radio buttons as well as push buttons: with the focus on one
        // of those, Return is meant to work it.
        if (widget->isVisible() && qobject_cast<QAbstractButton*>(widget) == nullptr) {
            targets.push_back(widget);
        }
    }
    for (QWidget* target : targets) {
        QTest::keyClick(target, Qt::Key_Return);
        // Keypad Enter is a key of its own in Qt and carries the keypad modifier, so it is sent
        // apart from Return.
        QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
    }
}

TEST_F(ConsoleWindowsTest, NoPushButtonOfAnyWindowIsADefaultButton) {
    std::vector<Window> windows = otherWindows();
    windows.insert(windows.begin(), {"main window", harness_.window.get()});
    for (const Window& window : windows) {
        ASSERT_NE(window.widget, nullptr) << window.name;
        // Both flags matter: Qt gives push buttons in a dialog autoDefault, and such a button
        // becomes the default one when the focus reaches it, even if isDefault was false before.
        for (const QPushButton* button : window.widget->findChildren<QPushButton*>()) {
            EXPECT_FALSE(button->isDefault()) << window.name << ": " << PressWatch::Name(button);
            EXPECT_FALSE(button->autoDefault()) << window.name << ": " << PressWatch::Name(button);
        }
    }
}

TEST_F(ConsoleWindowsTest, ReturnAwayFromAButtonPressesNoneOnAnyPageAndClosesNothing) {
    for (int tab = 0; tab < harness_.window->tabs()->count(); ++tab) {
        harness_.window->tabs()->setCurrentIndex(tab);
        PressWatch watch(harness_.window.get());
        PressReturnAwayFromTheButtons(harness_.window.get());
        EXPECT_THAT(watch.pressed, IsEmpty()) << "page " << tab;
    }
    // The switch reports its flips through its callback, so this holds whatever kind of button it
    // is.
    EXPECT_THAT(flips_, IsEmpty());
    EXPECT_TRUE(harness_.window->isVisible());
    for (const Window& window : otherWindows()) {
        PressWatch watch(window.widget);
        PressReturnAwayFromTheButtons(window.widget);
        EXPECT_THAT(watch.pressed, IsEmpty()) << window.name;
        // A box that a key had closed and deleted would be null here, so this comes before the
        // call on it.
        ASSERT_NE(window.widget, nullptr) << window.name;
        EXPECT_TRUE(window.widget->isVisible()) << window.name;
    }
}

TEST_F(ConsoleWindowsTest, TheBoxesOpenWithTheFocusOnTheButtonThatLeavesThingsAsTheyAre) {
    const std::vector<Window> windows = otherWindows();
    // In the order of otherWindows: about box, message box, quit question, disconnect question.
    // For the two questions, Cancel is the answer that neither quits nor disconnects.
    const char* expected[] = {"OK", "OK", "Cancel", "Cancel"};
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto* focused = qobject_cast<QPushButton*>(windows[i].widget->focusWidget());
        ASSERT_NE(focused, nullptr) << windows[i].name;
        // The ampersand marking a shortcut letter is taken out, so "&Cancel" compares equal to
        // "Cancel".
        EXPECT_EQ(focused->text().remove(QLatin1Char('&')), expected[i]) << windows[i].name;
        QTest::keyClick(windows[i].widget->focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(windows[i].widget->isVisible()) << windows[i].name;
    }
}

TEST_F(ConsoleWindowsTest, TypingAFrameAndReturnLeavesRemoteMotionAsItWas) {
    harness_.window->tabs()->setCurrentIndex(kControlTab);
    harness_.typeInto(kGotoFrameEdit, "100");
    // Return is sent to the field that was typed in and then to the tab bar, two places where the
    // focus may be after a frame is entered.
    QTest::keyClick(harness_.control<QLineEdit>(kGotoFrameEdit), Qt::Key_Return);
    QTest::keyClick(harness_.window->tabs()->tabBar(), Qt::Key_Return);
    EXPECT_THAT(flips_, IsEmpty());
    EXPECT_FALSE(armSwitch_->isChecked());
}

TEST_F(ConsoleWindowsTest, AClickFlipsTheSwitchAndLeavesTheFocusWhereItWas) {
    QWidget* tabBar = harness_.window->tabs()->tabBar();
    tabBar->setFocus();
    QTest::mouseClick(armSwitch_, Qt::LeftButton);
    EXPECT_EQ(harness_.window->focusWidget(), tabBar);
    // Were the focus on the switch after the click, this Return would flip it back and flips_
    // would hold a second entry.
    QTest::keyClick(tabBar, Qt::Key_Return);
    EXPECT_EQ(flips_, std::vector<std::string>{"armed"});
}

// Tab reaches it right after the bar's own controls; there Return flips it and Space, a stop
// key, only stops.
TEST_F(ConsoleWindowsTest, OnlyTheFocusByTabLetsTheKeyboardFlipTheSwitch) {
    auto* barStop = harness_.window->findChild<QPushButton*>(QStringLiteral("barStop"));
    barStop->setFocus();
    QTest::keyClick(barStop, Qt::Key_Tab);
    ASSERT_EQ(harness_.window->focusWidget(), armSwitch_);
    QTest::keyClick(armSwitch_, Qt::Key_Return);
    // Space normally clicks a focused button in Qt; the single "armed" below shows that it did not
    // flip the switch a second time.
    QTest::keyClick(armSwitch_, Qt::Key_Space);
    EXPECT_EQ(flips_, std::vector<std::string>{"armed"});
    // The fixture attaches no unit, so the stop key has nowhere to send Stop, and the log says so.
    EXPECT_EQ(log().back(), "Space key: no unit to send Stop to");
    QTest::keyClick(armSwitch_, Qt::Key_Tab);
    EXPECT_EQ(harness_.window->focusWidget(), harness_.window->tabs()->tabBar());
}

}  // namespace
}  // namespace orvanta

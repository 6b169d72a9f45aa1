#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/text_helpers.h"
#include "console/command_outcome.h"
#include "protocol/protocol.h"
#include "tests/support/fake_unit_network.h"
#include "tests/ui/window_harness.h"
#include "ui/about_dialog.h"
#include "ui/api_tab_ctrl.h"
#include "ui/machine_state_bar.h"
#include "ui/program_icon.h"
#include "ui/qt_reporter.h"
#include "ui/unit_strip.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MainWindowDialogTest : public ::testing::Test {
protected:
    QPushButton* button(int id) const { return harness_.control<QPushButton>(id); }

    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_};
};

TEST_F(MainWindowDialogTest, StartsWithItsCaptionTabsAndNotConnected) {
    EXPECT_EQ(harness_.window->windowTitle(), "Multi Tarlo API v1.50");
    EXPECT_EQ(harness_.statusLine(), "Not Connected");
    ui::ApiTabCtrl* tabs = harness_.window->tabs();
    ASSERT_EQ(tabs->count(), 6);
    EXPECT_EQ(tabs->tabText(0), "Connection");
    EXPECT_EQ(tabs->tabText(1), "Control");
    EXPECT_EQ(tabs->tabText(2), "Step");
    EXPECT_EQ(tabs->tabText(3), "Browse");
    EXPECT_EQ(tabs->tabText(4), "Cues");
    EXPECT_EQ(tabs->dialogIdOf(4), 137);
    EXPECT_EQ(tabs->tabText(5), "Log");
    EXPECT_EQ(tabs->dialogIdOf(5), 136);
    EXPECT_NE(tabs->pageWindow(0), nullptr);
    EXPECT_EQ(tabs->pageWindow(1), nullptr);
    EXPECT_EQ(tabs->pageWindow(4), nullptr);
    EXPECT_EQ(tabs->pageWindow(5), nullptr);
    EXPECT_EQ(harness_.timers().periodOf(kStatusPollTimerId), 500);
    EXPECT_EQ(button(1042)->text(), "--");
    EXPECT_EQ(harness_.context.speedPercent, 50);
}

// The program icon is decoded after the window's first paint, never before it.
TEST_F(MainWindowDialogTest, WindowWearsTheProgramIconOnceFirstPainted) {
    harness_.window->repaint();
    QCoreApplication::processEvents();
    const QIcon icon = harness_.window->windowIcon();
    EXPECT_EQ(icon.availableSizes().size(), std::size(ui::kProgramIconSizes));
}

TEST_F(MainWindowDialogTest, PageIsCreatedOnFirstSelectionAndOnlyShownAfterwards) {
    ui::ApiTabCtrl* tabs = harness_.window->tabs();
    tabs->setCurrentIndex(2);
    QWidget* step = tabs->pageWindow(2);
    ASSERT_NE(step, nullptr);
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(2);
    EXPECT_EQ(tabs->pageWindow(2), step);
    EXPECT_TRUE(step->isVisible());
}

TEST_F(MainWindowDialogTest, EveryControlOfTheStripHasItsIdAndAnAccessibleName) {
    const int connectIds[] = {1042, 1044, 1045, 1046, 1150, 1151, 1152, 1153, 1154, 1155};
    const int statusIds[] = {1049, 1050, 1052, 1156, 1251, 1252, 1253, 1254, 1255, 1256};
    const int frameIds[] = {1053, 1054, 1055, 1056, 1257, 1258, 1259, 1260, 1261, 1262};
    QSet<QString> names;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        const QString number = QString::number(unit + 1);
        ASSERT_NE(button(connectIds[unit]), nullptr);
        EXPECT_EQ(button(connectIds[unit])->accessibleName(), "Connect unit " + number);
        EXPECT_EQ(button(statusIds[unit])->accessibleName(), "Status unit " + number);
        EXPECT_EQ(harness_.control<QLineEdit>(frameIds[unit])->accessibleName(),
                  "Frame count unit " + number);
    }
    for (QWidget* widget : harness_.window->findChildren<QWidget*>()) {
        if (!widget->accessibleName().isEmpty() && widget->isVisible() &&
            (qobject_cast<QPushButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
             qobject_cast<QCheckBox*>(widget))) {
            EXPECT_FALSE(names.contains(widget->accessibleName()))
                << widget->accessibleName().toStdString();
            names.insert(widget->accessibleName());
        }
    }
    // The accessibility tree reads the same names.
    QAccessibleInterface* open3 = QAccessible::queryAccessibleInterface(button(1018));
    ASSERT_NE(open3, nullptr);
    EXPECT_EQ(open3->text(QAccessible::Name), "Open unit 3");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button(1032))->text(QAccessible::Name),
              "Open unit 4");
}

TEST_F(MainWindowDialogTest, PollFillsTheStripAndStateTextsAreDescribedToo) {
    net_.attach(harness_.context, 1, kRunStateNotPolled);
    net_.unit(1).runState = 5;
    net_.unit(1).frame = 12.9f;
    harness_.window->supervisor().onTimer(kStatusPollTimerId);
    EXPECT_EQ(button(1050)->text(), "Going To");
    // The description says in words what the button's colour shows.
    EXPECT_EQ(test_support::FirstLine(button(1050)->accessibleDescription()), "Going To, moving");
    EXPECT_EQ(harness_.control<QLineEdit>(1054)->text(), "    12");
    // The one-line status line shows the text up to its line feed.
    EXPECT_EQ(harness_.statusLine(), "Tarlo Status 5");
    EXPECT_EQ(harness_.control<QLabel>(1047)->accessibleDescription(), "Tarlo Status 5");
}

TEST_F(MainWindowDialogTest, StopKeysStopEveryUnitFromAnywhereAndAreConsumed) {
    net_.attach(harness_.context, 0, 7);
    net_.attach(harness_.context, 5, 40);
    QLineEdit* portBox = harness_.control<QLineEdit>(1003);
    QPushButton* open1 = button(1005);
    const struct {
        QWidget* target;
        Qt::Key key;
    } cases[] = {
        {portBox, Qt::Key_Escape},  {open1, Qt::Key_Space},
        {open1, Qt::Key_QuoteLeft}, {harness_.window.get(), Qt::Key_Escape},
        {portBox, Qt::Key_Space},
    };
    for (const auto& c : cases) {
        net_.sent.clear();
        c.target->setFocus();
        QTest::keyClick(c.target, c.key);
        EXPECT_THAT(net_.log(), ElementsAre("0:Stop", "5:Stop")) << c.key;
    }
    EXPECT_TRUE(harness_.window->isVisible());
    EXPECT_TRUE(net_.connectAttempts.empty());  // Space never pressed Open
    EXPECT_EQ(portBox->text(), "53025");        // nor typed a blank
}

// A box of the console is open (a unit's refusal, say): Stop All, the middle button and Esc on
// the main window still stop every unit, and the box stays for the operator to read. The clicks
// and the key go to the main window's own window, as the windowing system delivers them, where a
// modal box would have them dropped.
TEST_F(MainWindowDialogTest, EveryStopControlActsWhileABoxIsOpen) {
    net_.attach(harness_.context, 0, 7);
    net_.attach(harness_.context, 5, 40);
    harness_.window->tabs()->setCurrentIndex(1);
    bool boxClosed = false;
    ui::OpenMessageBox(BoxMessage("Function 1 2 Illegal run state\n"), harness_.window.get(),
                       [&] { boxClosed = true; });
    QWindow* mainWindow = harness_.window->windowHandle();
    const auto clickOn = [mainWindow](QWidget* control, Qt::MouseButton mouseButton) {
        QTest::mouseClick(mainWindow, mouseButton, {},
                          control->mapTo(control->window(), control->rect().center()));
    };
    const std::vector<std::pair<const char*, std::function<void()>>> stops = {
        {"Stop All", [&] { clickOn(button(1100), Qt::LeftButton); }},
        {"middle button", [&] { clickOn(button(1049), Qt::MiddleButton); }},
        {"Esc on the main window", [&] { QTest::keyClick(mainWindow, Qt::Key_Escape); }},
    };
    for (const auto& [name, stop] : stops) {
        net_.sent.clear();
        stop();
        EXPECT_THAT(net_.log(), ElementsAre("0:Stop", "5:Stop")) << name;
    }
    EXPECT_FALSE(boxClosed);
}

TEST_F(MainWindowDialogTest, MiddleMouseButtonStopsEveryUnit) {
    net_.attach(harness_.context, 3, 7);
    QTest::mouseClick(button(1049), Qt::MiddleButton);
    EXPECT_THAT(net_.log(), ElementsAre("3:Stop"));
}

// A double middle click over a text field, as a widget receives it: press, release, double
// click, release. Each click stops once, and none of it reaches the field. (The offscreen
// platform has no selection to paste; the paste itself is tried on a display.)
TEST_F(MainWindowDialogTest, MiddleDoubleClickOverATextFieldStopsTwiceAndPastesNothing) {
    net_.attach(harness_.context, 3, 7);
    QLineEdit* portBox = harness_.control<QLineEdit>(1003);
    const QPoint at = portBox->rect().center();
    QTest::mousePress(portBox, Qt::MiddleButton, {}, at);
    QTest::mouseRelease(portBox, Qt::MiddleButton, {}, at);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, portBox->mapToGlobal(at),
                            Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(portBox, &doubleClick);
    QTest::mouseRelease(portBox, Qt::MiddleButton, {}, at);

    EXPECT_THAT(net_.log(), ElementsAre("3:Stop", "3:Stop"));
    EXPECT_EQ(portBox->text(), "53025");
}

TEST_F(MainWindowDialogTest, SpeedKeysStepAndClampButAreTypedIntoTextFields) {
    net_.attach(harness_.context, 0);
    QPushButton* open1 = button(1005);
    open1->setFocus();
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(open1, Qt::Key_Plus);
    }
    EXPECT_EQ(harness_.context.speedPercent, 100);
    EXPECT_EQ(net_.log().back(), "0:SetSpeed(1)");
    QTest::keyClick(open1, Qt::Key_Minus);
    EXPECT_EQ(harness_.context.speedPercent, 90);

    harness_.typeInto(1063, "rig-1");
    EXPECT_EQ(harness_.control<QLineEdit>(1063)->text(), "rig-1");
    EXPECT_EQ(harness_.context.speedPercent, 90);
}

TEST_F(MainWindowDialogTest, EnterAwayFromAButtonPressesNothingAndClosesNothing) {
    QLineEdit* nameBox = harness_.control<QLineEdit>(1063);
    nameBox->setFocus();
    QTest::keyClick(nameBox, Qt::Key_Return);
    QTest::keyClick(harness_.window.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(net_.connectAttempts.empty());
    EXPECT_TRUE(harness_.window->isVisible());
}

TEST_F(MainWindowDialogTest, EveryConnectButtonDisconnectsItsUnitAndKeepsTheLastTexts) {
    net_.attach(harness_.context, 6, 40, 77.0f);
    harness_.window->supervisor().onTimer(kStatusPollTimerId);
    QTest::mouseClick(button(1152), Qt::LeftButton);
    EXPECT_EQ(harness_.context.unitTable.units[6].connected, 0);
    EXPECT_EQ(button(1152)->text(), "Disconnected");
    EXPECT_EQ(button(1253)->text(), "Browsing?");
    EXPECT_EQ(harness_.control<QLineEdit>(1259)->text(), "    77");
}

// Lost is an alarm: the connect button and the stale status button keep the full fault red with
// a white caption, and the bar names the unit until acknowledged.
TEST_F(MainWindowDialogTest, DeadUnitIsMarkedLostOnAnAlarmFaceAndInTheBar) {
    net_.attach(harness_.context, 2);
    harness_.window->supervisor().MarkUnitConnected(2, "rig-c");
    net_.unit(2).broken = true;
    harness_.window->supervisor().onTimer(kStatusPollTimerId);
    // The loss the poll's write found is told once the event loop is back.
    harness_.clock.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(button(1045)->text(), "Lost");
    EXPECT_EQ(button(1045)->accessibleDescription(), "Lost");
    const QColor faultRed(0xC6, 0x28, 0x28);
    EXPECT_EQ(button(1045)->palette().color(QPalette::Active, QPalette::Button), faultRed);
    EXPECT_EQ(button(1045)->palette().color(QPalette::Active, QPalette::ButtonText),
              QColor(Qt::white));
    EXPECT_FALSE(button(1052)->isEnabled());
    EXPECT_EQ(button(1052)->palette().color(QPalette::Disabled, QPalette::Button), faultRed);
    EXPECT_EQ(button(1052)->palette().color(QPalette::Disabled, QPalette::ButtonText),
              QColor(Qt::white));

    // Back, the unit wears its own faces again, fonts included: those of unit 4's buttons.
    EXPECT_EQ(button(1045)->font(), button(1046)->font());
    EXPECT_EQ(button(1052)->font(), button(1156)->font());
    harness_.window->supervisor().MarkUnitConnected(2, "rig-c");
    harness_.window->unitStrip().setLook(2, UnitLook::Idle);
    harness_.window->unitStrip().setLive(2, true);
    for (const auto& [back, neighbour] :
         {std::pair{button(1045), button(1046)}, std::pair{button(1052), button(1156)}}) {
        EXPECT_EQ(back->palette().color(QPalette::Active, QPalette::Button),
                  neighbour->palette().color(QPalette::Active, QPalette::Button));
        EXPECT_EQ(back->font().toString(), neighbour->font().toString());
    }

    // Acknowledged while the unit is still lost, its alarm stays, calmer and saying so.
    ui::MachineStateBar& bar = harness_.window->machineStateBar();
    ASSERT_EQ(bar.alarmList()->count(), 1);
    const QListWidgetItem* lost = bar.alarmList()->item(0);
    EXPECT_THAT(lost->text().toStdString(), ::testing::HasSubstr("Tarlo 3: Lost"));
    EXPECT_TRUE(lost->font().bold());
    const QColor waiting = lost->background().color();
    EXPECT_TRUE(bar.acknowledgeButton()->isVisibleTo(harness_.window.get()));
    QTest::mouseClick(bar.acknowledgeButton(), Qt::LeftButton);
    ASSERT_EQ(bar.alarmList()->count(), 1);
    lost = bar.alarmList()->item(0);
    EXPECT_TRUE(lost->text().endsWith(" (acknowledged)")) << lost->text().toStdString();
    EXPECT_FALSE(lost->font().bold());
    EXPECT_NE(lost->background().color(), waiting);
    EXPECT_TRUE(bar.alarmList()->isVisibleTo(harness_.window.get()));
    EXPECT_FALSE(bar.acknowledgeButton()->isVisibleTo(harness_.window.get()));
}

// The bar against units that answer each request 300 ms after it was written, as over a
// network: replies come on later turns of the event loop, never inside the write.
class MachineStateBarTest : public MainWindowDialogTest {
protected:
    static constexpr std::chrono::milliseconds kReplyDelay{300};

    MachineStateBarTest() { net_.answerOnLaterTurn(harness_.clock, kReplyDelay); }

    ui::MachineStateBar& bar() const { return harness_.window->machineStateBar(); }
    // Runs the window's status poll, as its timer does, and lets the replies come.
    void pollAndAnswer() {
        harness_.fireTimer(kStatusPollTimerId);
        harness_.clock.advance(2 * kReplyDelay);
    }
};

// Every stop is confirmed on the bar until the next motion command, whatever pressed it; the
// bar's own stop button is one of them.
TEST_F(MachineStateBarTest, TheBarConfirmsEveryStopWithTheUnitsItReached) {
    net_.attach(harness_.context, 0);
    net_.attach(harness_.context, 1);
    net_.attach(harness_.context, 2);
    QTest::keyClick(harness_.window.get(), Qt::Key_Escape);
    harness_.clock.advance(kReplyDelay);
    EXPECT_THAT(bar().stopLine()->text().toStdString(),
                ::testing::MatchesRegex(
                    "Stopped [0-9]{2}:[0-9]{2}:[0-9]{2} \\(Esc\\): acknowledged by 1-3"));
    EXPECT_TRUE(bar().stopLine()->isVisibleTo(harness_.window.get()));

    net_.sent.clear();
    QTest::mouseClick(bar().stopButton(), Qt::LeftButton);
    EXPECT_THAT(net_.log(), ElementsAre("0:Stop", "1:Stop", "2:Stop"));
    EXPECT_THAT(bar().stopLine()->text().toStdString(), ::testing::HasSubstr("(Stop button)"));

    harness_.clock.advance(kReplyDelay);
    harness_.window->controlPage().ForwardRunAll();
    harness_.clock.advance(kReplyDelay);
    EXPECT_EQ(bar().stopLine()->text(), "");
    net_.unit(1).runState = run_state::kRunning;
    pollAndAnswer();
    EXPECT_EQ(bar().summaryLine()->text(), "Moving 1/3 \u00b7 Shoot ready 0/3");
}

// The bar tells the readiness of the main command of the page shown: Shoot All's, Execute's on
// the Step page, Browse All's on the Browse page.
TEST_F(MachineStateBarTest, TheBarShowsTheReadinessOfThePagesMainCommand) {
    net_.attach(harness_.context, 0, run_state::kShootReady);
    net_.attach(harness_.context, 1, 0);
    const struct {
        int tab;
        const char* readiness;
    } pages[] = {{2, "Run ready 1/2"},
                 {3, "Browse ready 1/2"},
                 {1, "Shoot ready 1/2"},
                 {4, "Shoot ready 1/2"}};
    for (const auto& page : pages) {
        harness_.window->tabs()->setCurrentIndex(page.tab);
        EXPECT_TRUE(bar().summaryLine()->text().endsWith(QLatin1String(page.readiness)))
            << "tab " << page.tab << ": " << bar().summaryLine()->text().toStdString();
    }
}

// Every alarm is on the bar, the newest first, in a list that scrolls once they are more than its
// room; none is only in a hover text.
TEST_F(MachineStateBarTest, TheAlarmListHoldsEveryAlarmNewestFirstAndScrolls) {
    constexpr int kAlarms = 12;
    for (int press = 1; press <= kAlarms; ++press) {
        harness_.context.outcomes.tell(
            Refused(FormatBounded("Press %d", press), {"Tarlo 1 is not ready"}));
    }
    QListWidget* alarms = bar().alarmList();
    ASSERT_EQ(alarms->count(), kAlarms);
    EXPECT_THAT(alarms->item(0)->text().toStdString(), ::testing::HasSubstr("Press 12 refused"));
    EXPECT_THAT(alarms->item(kAlarms - 1)->text().toStdString(),
                ::testing::HasSubstr("Press 1 refused"));
    EXPECT_EQ(bar().acknowledgeButton()->text(), "Acknowledge 12");
    QCoreApplication::processEvents();
    EXPECT_GT(alarms->verticalScrollBar()->maximum(), 0);
}

// What the strip shows moving, the bar counts, at every turn of the event loop: Forward Run of
// unit 1 pressed from the keyboard, and the polls that follow it until the unit runs.
TEST_F(MachineStateBarTest, TheBarCountsWhatTheStripShowsAtEveryTurn) {
    net_.attach(harness_.context, 0);
    net_.responder = [this](int unit, const CommandFrame& request) {
        const protocol::CommandCode code{request.major, request.minor};
        if (code == protocol::command_code::kForwardRun) {
            net_.unit(unit).runState = run_state::kPrerolling;
        }
        return std::optional<CommandFrame>();
    };
    pollAndAnswer();
    ASSERT_EQ(bar().summaryLine()->text(), "Moving 0/1 \u00b7 Shoot ready 0/1");
    constexpr int kControlTab = 1;
    harness_.window->tabs()->setCurrentIndex(kControlTab);
    auto* forwardRun =
        ui::FindControl<QPushButton>(harness_.window->tabs()->pageWindow(kControlTab), 1037);
    forwardRun->setFocus();
    QTest::keyClick(forwardRun, Qt::Key_Return);

    constexpr std::chrono::milliseconds kTurn{25};
    QStringList shown;
    for (std::chrono::milliseconds passed{0}; passed < std::chrono::seconds(3); passed += kTurn) {
        if (passed.count() % kStatusPollPeriodMs == 0) {
            harness_.fireTimer(kStatusPollTimerId);
        }
        if (passed == std::chrono::milliseconds(1500)) {
            net_.unit(0).runState = run_state::kRunning;
        }
        harness_.clock.advance(kTurn);
        const bool stripMoving =
            test_support::FirstLine(button(1049)->accessibleDescription()).endsWith(", moving");
        if (shown.isEmpty() || shown.back() != button(1049)->text()) {
            shown << button(1049)->text();
        }
        EXPECT_EQ(bar().summaryLine()->text().split(QStringLiteral(" \u00b7 ")).front(),
                  stripMoving ? "Moving 1/1" : "Moving 0/1")
            << "after " << passed.count() + kTurn.count() << " ms, the strip showing "
            << button(1049)->text().toStdString();
    }
    EXPECT_THAT(shown, ElementsAre("HHB State", "Prerolling", "Running"));
}

// One click no longer lets a moving unit go out of reach of every stop: the connect button asks,
// without holding the console, and only "Stop and disconnect" stops and disconnects it.
TEST_F(MainWindowDialogTest, AMovingUnitsConnectButtonAsksBeforeDisconnecting) {
    net_.attach(harness_.context, 1, 7);  // Running
    QTest::mouseClick(button(1044), Qt::LeftButton);
    QMessageBox* question = harness_.window->disconnectQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), "Tarlo 2 is moving (Running)");
    EXPECT_FALSE(question->isModal());
    EXPECT_EQ(question->defaultButton()->text(), "Cancel");
    EXPECT_EQ(harness_.context.unitTable.units[1].connected, 1);

    question->defaultButton()->click();
    EXPECT_EQ(harness_.context.unitTable.units[1].connected, 1);
    EXPECT_THAT(net_.log(), IsEmpty());

    QTest::mouseClick(button(1044), Qt::LeftButton);
    question = harness_.window->disconnectQuestion();
    ASSERT_NE(question, nullptr);
    for (QAbstractButton* choice : question->buttons()) {
        if (choice->text() == "Stop and disconnect") {
            choice->click();
        }
    }
    EXPECT_THAT(net_.log(), ElementsAre("1:Stop"));
    EXPECT_EQ(harness_.context.unitTable.units[1].connected, 0);
    EXPECT_EQ(button(1044)->text(), "Disconnected");
}

// A first Return at start-up must not disconnect unit 1: the keyboard starts on the tab bar.
TEST_F(MainWindowDialogTest, TheKeyboardStartsOnTheTabBar) {
    EXPECT_EQ(harness_.window->focusWidget(), harness_.window->tabs()->tabBar());
}

// The About box runs no event loop of its own: the console goes on, and closes with it open.
TEST_F(MainWindowDialogTest, AboutBoxShowsNameAndVersionWithoutHoldingTheConsole) {
    harness_.window->showAbout();
    auto* about = harness_.window->findChild<ui::CAboutDlg*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    QString shown;
    for (QLabel* label : about->findChildren<QLabel*>()) {
        shown += label->text();
    }
    EXPECT_TRUE(shown.contains("Multi Tarlo Api, Version 1.50"));

    harness_.window->QuitOnSignal(SIGTERM);
    EXPECT_FALSE(harness_.window->isVisible());
}

}  // namespace
}  // namespace orvanta

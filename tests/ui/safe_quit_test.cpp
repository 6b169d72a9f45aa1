// Quitting the console: Cancel, the window's close button and the signals that end a program.
// Whatever would go on moving is stopped first: after the operator's yes for the window, at once
// for a signal; a console with nothing moving simply closes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "app/signal_quit.h"
#include "console/jog_repeat.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/log_texts.h"
#include "tests/ui/window_harness.h"
#include "ui/api_tab_ctrl.h"
#include "ui/quit_guard.h"

namespace orvanta {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr int kCancel = 2;
constexpr int kControlTab = 1, kStepTab = 2, kBrowseTab = 3;
constexpr int kForwardRunAll = 1060;
constexpr int kExecute = 1110, kUpload = 1112, kContinuous = 1108;
constexpr int kBrowseForwardUnit2 = 1129;

class SafeQuitTest : public ::testing::Test {
protected:
    SafeQuitTest() {
        for (int unit : {0, 1, 2}) {
            net_.attach(harness_.context, unit);
        }
    }

    void click(int id) { QTest::mouseClick(harness_.control<QAbstractButton>(id), Qt::LeftButton); }
    // The question on screen; one closed may wait to be deleted.
    QMessageBox* question() const {
        for (auto* box :
             harness_.window->findChildren<QMessageBox*>(QStringLiteral("quitQuestion"))) {
            if (box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    }
    void answer(const QString& button) {
        for (QAbstractButton* choice : question()->buttons()) {
            if (choice->text() == button) {
                QTest::mouseClick(choice, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }
    void startStepRun() {
        harness_.window->tabs()->setCurrentIndex(kStepTab);
        click(kUpload);
        click(kContinuous);
        click(kExecute);
        ASSERT_TRUE(harness_.window->stepPage().sequencer().runActive());
        net_.sent.clear();
    }
    std::vector<std::string> stopsToEveryUnit() const { return {"0:Stop", "1:Stop", "2:Stop"}; }
    std::vector<std::string> logTexts() const {
        return test_support::LogTexts(harness_.context.log);
    }

    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_};
};

TEST_F(SafeQuitTest, QuitWithNothingMovingAsksNothingAndStopsNothing) {
    net_.unit(1).runState = run_state::kShootReady;
    harness_.window->supervisor().onTimer(kStatusPollTimerId);

    click(kCancel);

    EXPECT_FALSE(harness_.window->isVisible());
    EXPECT_EQ(question(), nullptr);
    EXPECT_THAT(net_.log(), IsEmpty());
}

// Cancel a moment after Forward Run All, before any poll has seen the units move: they were
// just sent motion, so the quit asks, and stops them once confirmed.
TEST_F(SafeQuitTest, QuitRightAfterACommandAsksBeforeAnyPollHasSeenTheUnitsMove) {
    harness_.window->tabs()->setCurrentIndex(kControlTab);
    click(kForwardRunAll);
    ASSERT_THAT(net_.log(), ElementsAre("0:ForwardRun", "1:ForwardRun", "2:ForwardRun"));
    net_.sent.clear();

    click(kCancel);
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->text(),
              "Still in motion: Tarlo 1 (just sent motion), Tarlo 2 (just sent motion), Tarlo 3 "
              "(just sent motion).\n\nStop every unit and quit?");
    answer(QStringLiteral("Stop and Quit"));
    EXPECT_THAT(net_.log(), ElementsAreArray(stopsToEveryUnit()));
}

TEST_F(SafeQuitTest, QuitDuringAStepRunAsksAndStopsEveryUnitOnceConfirmed) {
    startStepRun();

    click(kCancel);
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->text(), "Still in motion: the step run.\n\nStop every unit and quit?");
    answer(QStringLiteral("Cancel"));
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(harness_.window->isVisible());
    EXPECT_THAT(net_.log(), IsEmpty());

    // The window's close button asks the same.
    harness_.window->close();
    ASSERT_NE(question(), nullptr);
    EXPECT_TRUE(harness_.window->isVisible());
    answer(QStringLiteral("Stop and Quit"));

    EXPECT_THAT(net_.log(), ElementsAreArray(stopsToEveryUnit()));
    EXPECT_FALSE(harness_.window->isVisible());
    EXPECT_FALSE(harness_.window->stepPage().sequencer().runActive());
    EXPECT_THAT(logTexts(), Contains("Quit: stopped the step run; Stop sent to Tarlo 1, 2, 3"));
}

TEST_F(SafeQuitTest, SigtermWhileJoggingStopsEveryUnitWithoutAsking) {
    std::optional<int> received;
    const SignalQuit signalQuit([&](int signalNumber) {
        received = signalNumber;
        harness_.window->QuitOnSignal(signalNumber);
    });
    ASSERT_TRUE(signalQuit.installed());
    harness_.window->tabs()->setCurrentIndex(kBrowseTab);
    QTest::mousePress(harness_.control<QWidget>(kBrowseForwardUnit2), Qt::LeftButton);
    ASSERT_TRUE(harness_.timers().isRunning(kJogRepeatTimerId));
    net_.sent.clear();

    std::raise(SIGTERM);
    ASSERT_TRUE(test_support::RunEventsUntil([&] { return !harness_.window->isVisible(); }));

    EXPECT_EQ(received, SIGTERM);
    EXPECT_EQ(question(), nullptr);
    EXPECT_THAT(net_.log(), ElementsAreArray(stopsToEveryUnit()));
    EXPECT_FALSE(harness_.timers().isRunning(kJogRepeatTimerId));
    EXPECT_THAT(logTexts(),
                Contains("Quit on signal 15: stopped the jog; Stop sent to Tarlo 1, 2, 3"));
}

// What the console last saw may be out of date, and a Stop harms no unit standing still.
TEST_F(SafeQuitTest, ASignalStopsEveryUnitEvenWithNothingSeenMoving) {
    const SignalQuit signalQuit(
        [&](int signalNumber) { harness_.window->QuitOnSignal(signalNumber); });

    std::raise(SIGINT);
    ASSERT_TRUE(test_support::RunEventsUntil([&] { return !harness_.window->isVisible(); }));

    EXPECT_THAT(net_.log(), ElementsAreArray(stopsToEveryUnit()));
    EXPECT_THAT(logTexts(), Contains("Quit on signal 2: Stop sent to Tarlo 1, 2, 3"));
}

}  // namespace
}  // namespace orvanta

/*
 * Exercises the console window end to end: key presses, clicks and polls go out through the Qt
 * network to simulated units, and the results are read back from the widgets and from the
 * simulator itself. The fixture starts the simulator and opens three units before each test body.
 * Tests then place units in a state, poll, and compare texts. Traffic is asynchronous, so a test
 * must let it settle before reading either side. Two times are kept apart: now_ stamps the strip's
 * reports, while the harness clock drives the silence limit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTime>

#include "platform/qt_unit_network.h"
#include "tests/support/simulated_units.h"
#include "tests/ui/window_harness.h"
#include "ui/unit_strip.h"

namespace orvanta {
namespace {

constexpr int kUnits = 3;
// Indexed by zero-based unit. The ids have gaps (1042, then 1044), so they must be looked up, not
// computed from the first.
constexpr int kConnectButtons[kUnits] = {1042, 1044, 1045};
constexpr int kStatusButtons[kUnits] = {1049, 1050, 1052};
constexpr int kFrameCounts[kUnits] = {1053, 1054, 1055};

sim::SimConfig ThreeUnits() {
    sim::SimConfig config;
    config.units = kUnits;
    return config;
}

// The console's window with three units opened from its Connection page against the
// simulator over loopback, as an operator would open them.
class MainWindowWithSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(units_.start());
        // The lambda reads now_ on each call, so a test moves the strip's time just by assigning
        // to it.
        harness_.window->unitStrip().setClock([this] { return now_; });
        ASSERT_TRUE(harness_.openUnits(kUnits, units_.server.port()));
    }

    void poll() {
        harness_.window->supervisor().onTimer(kStatusPollTimerId);
        // A failed ASSERT returns from poll() only; the calling test runs on, already marked as
        // failed.
        ASSERT_TRUE(harness_.settle());
    }
    // Status button and frame count drawn as no longer live.
    bool isStale(int unit) const {
        return !harness_.control<QWidget>(kStatusButtons[unit])->isEnabled() &&
               !harness_.control<QWidget>(kFrameCounts[unit])->isEnabled();
    }
    QString hoverText(int id) const { return harness_.control<QWidget>(id)->toolTip(); }
    QString buttonText(int id) const { return harness_.control<QPushButton>(id)->text(); }
    QString frameText(int unit) const {
        return harness_.control<QLineEdit>(kFrameCounts[unit])->text();
    }
    sim::UnitSnapshot simulated(int unit) { return units_.server.unitState(unit).value(); }

    // Members are destroyed in reverse order: the window harness goes first, while the network it
    // refers to, the simulator and now_ still exist.
    QTime now_{10, 0, 1};
    test_support::SimulatedUnits units_{ThreeUnits()};
    platform::QtUnitNetwork network_;
    test_support::WindowHarness harness_{network_};
};

TEST_F(MainWindowWithSimulator, OpenedUnitsAreNamedAndThePollShowsTheirStateAndFrame) {
    for (int unit = 0; unit < kUnits; ++unit) {
        EXPECT_EQ(buttonText(kConnectButtons[unit]), "localhost");
    }
    // Fractions show that frames are cut, not rounded: 40.7 reads 40 and 230.6 reads 230, padded
    // to six characters.
    units_.server.placeUnit(1, run_state::kRunning, 40.7f);
    units_.server.placeUnit(2, run_state::kBrowsing, 230.6f);
    poll();
    EXPECT_EQ(buttonText(kStatusButtons[0]), "HHB State");
    EXPECT_EQ(frameText(0), "     0");
    EXPECT_EQ(buttonText(kStatusButtons[1]), "Running");
    EXPECT_EQ(frameText(1), "    40");
    EXPECT_EQ(buttonText(kStatusButtons[2]), "Browsing");
    EXPECT_EQ(frameText(2), "   230");
    // The units answer the poll at once, in any order: the status line tells the state of the
    // unit whose reply came last.
    EXPECT_THAT(harness_.statusLine().toStdString(),
                ::testing::AnyOf("Tarlo Status 0", "Tarlo Status 7", "Tarlo Status 40"));
    EXPECT_TRUE(harness_.boxes.isEmpty());
}

TEST_F(MainWindowWithSimulator, StopKeyInATextFieldStopsEverySimulatedUnit) {
    for (int unit = 0; unit < kUnits; ++unit) {
        units_.server.placeUnit(unit, run_state::kRunning, 10.0f);
    }
    QLineEdit* nameBox = harness_.control<QLineEdit>(1063);
    nameBox->setFocus();
    QTest::keyClick(nameBox, Qt::Key_Escape);
    // The stop travels over a socket, so the simulator's state is only worth reading once the
    // traffic has settled.
    ASSERT_TRUE(harness_.settle());
    for (int unit = 0; unit < kUnits; ++unit) {
        EXPECT_EQ(simulated(unit).runState, run_state::kStopping) << unit;
    }
    EXPECT_TRUE(harness_.window->isVisible());
}

TEST_F(MainWindowWithSimulator, SpeedKeysReachTheUnitsAndStopAtTheEnds) {
    QPushButton* strip = harness_.control<QPushButton>(kStatusButtons[0]);
    // From 50 percent in steps of ten, five presses reach 100 and two more must change nothing.
    // Twelve presses down then pass zero by two.
    for (int press = 0; press < 7; ++press) {
        QTest::keyClick(strip, Qt::Key_Plus);
        ASSERT_TRUE(harness_.settle());
    }
    EXPECT_FLOAT_EQ(simulated(2).speed, 1.0f);
    for (int press = 0; press < 12; ++press) {
        QTest::keyClick(strip, Qt::Key_Minus);
        ASSERT_TRUE(harness_.settle());
    }
    EXPECT_FLOAT_EQ(simulated(0).speed, 0.0f);
    EXPECT_EQ(harness_.context.speedPercent, 0);
}

TEST_F(MainWindowWithSimulator, DisconnectFreesTheUnitAndKeepsItsLastTexts) {
    units_.server.placeUnit(1, run_state::kShootReady, 12.0f);
    poll();
    // Moved on after the poll, so the hover text must give the time of the last report, 10:00:01,
    // not that of the disconnect.
    now_ = QTime(10, 0, 4);
    QTest::mouseClick(harness_.control<QPushButton>(kConnectButtons[1]), Qt::LeftButton);
    poll();
    EXPECT_EQ(buttonText(kConnectButtons[1]), "Disconnected");
    EXPECT_EQ(buttonText(kStatusButtons[1]), "Shoot Ready?");
    EXPECT_EQ(frameText(1), "    12");
    EXPECT_FALSE(harness_.context.link(1).isUp());
    // Drawn stale, with the time of the last report, until the unit is opened and reports again.
    EXPECT_TRUE(isStale(1));
    EXPECT_TRUE(hoverText(kFrameCounts[1]).contains("last known at 10:00:01"));
    ASSERT_TRUE(harness_.openUnits(2, units_.server.port()));
    poll();
    EXPECT_FALSE(isStale(1));
    EXPECT_EQ(test_support::FirstLine(hoverText(kStatusButtons[1])), "Status - unit 2");
}

TEST_F(MainWindowWithSimulator, UnitThatStopsAnsweringIsMarkedLostAndTheOthersGoOn) {
    poll();
    now_ = QTime(10, 0, 4);
    sim::FaultPlan silent;
    silent.stopAnsweringAfter = 0;
    units_.server.setUnitFaults(1, silent);
    units_.server.placeUnit(2, run_state::kGotoReady, 5.0f);
    // Not poll(), which would wait for everything to settle: unit 2 stays silent, so only the
    // third unit's reply is awaited.
    harness_.window->supervisor().onTimer(kStatusPollTimerId);
    test_support::RunEventsUntil([&] { return harness_.context.link(2).waitingRequests() == 0; });
    EXPECT_EQ(buttonText(kStatusButtons[2]), "Goto Ready");
    // An unanswered request alone does not mark a unit lost; that takes the silence limit.
    EXPECT_EQ(buttonText(kConnectButtons[1]), "localhost");
    harness_.clock.advance(kSilenceLimit);
    EXPECT_EQ(buttonText(kConnectButtons[1]), "Lost \u00b7 retry 1 s");  // lost, and retried
    EXPECT_EQ(buttonText(kStatusButtons[1]), "HHB State?");
    EXPECT_EQ(frameText(1), "     0");
    EXPECT_TRUE(isStale(1));
    EXPECT_EQ(test_support::FirstLine(hoverText(kStatusButtons[1])),
              "Status - unit 2: last known at 10:00:01");
    // The age of 5.0 s does not come from now_, which moved only 3 s, from 10:00:01 to 10:00:04.
    EXPECT_EQ(test_support::FirstLine(
                  harness_.control<QPushButton>(kStatusButtons[1])->accessibleDescription()),
              "HHB State, fault, Stale 5.0 s: last known at 10:00:01");
    EXPECT_EQ(buttonText(kStatusButtons[2]), "Goto Ready");
    EXPECT_FALSE(isStale(2));
    EXPECT_TRUE(harness_.boxes.isEmpty());
}

}  // namespace
}  // namespace orvanta

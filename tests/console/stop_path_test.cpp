// A stop is acknowledged or kept: whatever the unit's link is doing when it is pressed (up,
// lost, reconnecting, being opened by the operator, dying before the reply), the unit gets its
// Stop first thing after its next version request, and only the operator's disconnect forgets
// it. And a unit that resets as it is opened never brings the console down.

#include "console/stop_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "console/jog_repeat.h"
#include "pages/browse/browse_page.h"
#include "pages/browse/jog_control.h"
#include "pages/control/control_page.h"
#include "pages/step/step_page.h"
#include "tests/pages/step/recording_step_page_view.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/log_texts.h"

namespace orvanta {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr std::uint16_t kFirstPort = 53025;

class SilentControlPageView : public ControlPageView {
public:
    void setGotoFrameText(std::string_view) override {}
};

// Units reached by port over the fake network, opened by the operator, and the Control page.
class StopPathTest : public ::testing::Test {
protected:
    StopPathTest() {
        for (int unit = 0; unit < 3; ++unit) {
            net_.unitAtPort[static_cast<std::uint16_t>(kFirstPort + unit)] = unit;
            net_.unit(unit);
        }
        control_.Initialise(controlView_);
    }

    void open(int unit) {
        UnitDestination destination;
        destination.address = kLocalAddress;
        destination.port = static_cast<std::uint16_t>(kFirstPort + unit);
        harness_.supervisor.Open(unit, destination);
    }
    // Units 1 to 3 opened and polled once, standing in an HHB state.
    void openAll() {
        for (int unit = 0; unit < 3; ++unit) {
            open(unit);
        }
        harness_.supervisor.StatusPoll();
        net_.sent.clear();
        harness_.reporter.clear();
    }
    std::string owedSinceEsc() const {
        return "Stop owed since " + ClockTime(harness_.wallTime) + " (Esc key)";
    }
    std::string pressedAtEsc() const {
        return "Stop pressed at " + ClockTime(harness_.wallTime) + " (Esc key)";
    }
    // The kinds of the unit events told about `unit` since the test began to listen.
    std::vector<UnitEvent::Kind> eventsOf(int unit) const {
        std::vector<UnitEvent::Kind> kinds;
        for (const UnitEvent& event : events_) {
            if (event.unit == unit) {
                kinds.push_back(event.kind);
            }
        }
        return kinds;
    }
    // The commands the units took since the last call, the poll's included.
    std::vector<std::string> taken() {
        std::vector<std::string> log = net_.log(true);
        net_.sent.clear();
        return log;
    }
    std::vector<std::string> logTexts() const {
        return test_support::LogTexts(harness_.context.log);
    }
    // The event loop's turn: a loss a write found is told here.
    void turn() { harness_.clock.advance(milliseconds(0)); }

    test_support::FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    SilentControlPageView controlView_;
    ControlPage control_{harness_.context, harness_.supervisor};
    std::vector<UnitEvent> events_;
    UnitEvents::Subscription listening_ =
        harness_.context.unitEvents.listen([this](const UnitEvent& e) { events_.push_back(e); });
};

// The version request's write meets a connection already reset: the loss is told from the event
// loop, so the Open is never ended inside its own write (it used to be destroyed there).
TEST_F(StopPathTest, AUnitThatResetsAsItIsOpenedNeverEndsTheOpenUnderItsOwnFeet) {
    net_.unit(0).broken = true;
    for (int press = 0; press < 20; ++press) {
        open(0);
        turn();
        harness_.clock.advance(milliseconds(300 * (press % 4)));
    }
    EXPECT_EQ(harness_.stripView.connectButtons[0].rfind("Lost \u00b7 retry", 0), 0u)
        << harness_.stripView.connectButtons[0];

    net_.unit(0).broken = false;
    harness_.clock.advance(seconds(40));
    EXPECT_TRUE(harness_.context.isReachable(0));
    EXPECT_THAT(logTexts(), Contains("Reconnected"));
}

// The stop is pressed while a reconnection is connecting: the attempt already under way takes
// it, right behind its version request.
TEST_F(StopPathTest, AStopPressedWhileAReconnectionIsConnectingGoesOutOnThatReconnection) {
    openAll();
    net_.holdConnects = true;
    net_.closeByUnit(1);
    harness_.clock.advance(seconds(1));  // the reconnection begins to connect
    harness_.supervisor.StopKeyPressed("Esc key");
    EXPECT_THAT(taken(), ElementsAre("0:Stop", "2:Stop"));
    EXPECT_THAT(logTexts(), Contains(HasSubstr("kept for Tarlo 2 until it is back")));
    EXPECT_EQ(harness_.stripView.stopOwed[1], owedSinceEsc());

    net_.finishHeldConnects();
    EXPECT_THAT(taken(), ElementsAre("1:GetVersion", "1:Stop"));
    EXPECT_EQ(harness_.stripView.stopOwed[1], "");
    EXPECT_THAT(logTexts(), Contains(pressedAtEsc() + " sent on the new connection"));
    EXPECT_THAT(logTexts(), Contains(pressedAtEsc() + " acknowledged"));
}

// Listeners (the machine-state bar, remote surfaces) hear every stop and command, with the units
// reached and the units that keep what they were not sent; a gone subscription hears nothing.
TEST_F(StopPathTest, EveryStopAndCommandTellsItsOutcomeToItsListeners) {
    openAll();
    std::vector<CommandOutcome> heard;
    CommandOutcomes::Subscription listening =
        harness_.context.outcomes.listen([&](const CommandOutcome& o) { heard.push_back(o); });
    net_.holdConnects = true;
    net_.closeByUnit(1);
    harness_.supervisor.StopKeyPressed("Esc key");
    control_.ShootAll();

    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard[0].stop);
    EXPECT_EQ(heard[0].command, "Esc key");
    EXPECT_THAT(heard[0].units, ElementsAre(0, 2));
    EXPECT_THAT(heard[0].notReached, ElementsAre(1));
    EXPECT_FALSE(heard[1].stop);
    EXPECT_FALSE(heard[1].sent);
    EXPECT_THAT(heard[1].text, HasSubstr("Shoot All refused"));

    listening = {};
    harness_.supervisor.StopKeyPressed("Esc key");
    EXPECT_EQ(heard.size(), 2u);
}

// A stop pressed again and again while its Stops are in flight joins them: each unit has at
// most one Stop in flight and one behind it (another stop's, or the same stop's behind a poll),
// the presses that join tell nobody, the run of them is one line of the log and a count, and
// the replies of the Stops in flight answer every press.
TEST_F(StopPathTest, AStopPressedAgainAndAgainJoinsTheStopsInFlight) {
    openAll();
    std::vector<CommandOutcome> heard;
    CommandOutcomes::Subscription listening =
        harness_.context.outcomes.listen([&](const CommandOutcome& o) { heard.push_back(o); });
    for (int unit = 0; unit < 3; ++unit) {
        net_.unit(unit).holdReplies = true;
    }
    const std::string flood = "Stop (OSC /orvanta/stop from 127.0.0.1)";
    const auto pressFlood = [&](int presses) {
        StopPath::Outcome last;
        for (int press = 0; press < presses; ++press) {
            last = harness_.supervisor.StopKeyPressed(flood);
        }
        return last;
    };

    const StopPath::Outcome joined = pressFlood(1000);
    EXPECT_THAT(taken(), ElementsAre("0:Stop", "1:Stop", "2:Stop"));
    EXPECT_TRUE(joined.joined);
    EXPECT_THAT(joined.sent, ElementsAre(0, 1, 2));
    EXPECT_EQ(joined.text, flood + ": Stop sent to Tarlo 1, 2, 3");
    harness_.supervisor.StopKeyPressed("Esc key");
    EXPECT_THAT(taken(), ElementsAre("0:Stop", "1:Stop", "2:Stop"));
    pressFlood(1000);
    EXPECT_THAT(taken(), IsEmpty());
    harness_.supervisor.StatusPoll();
    pressFlood(1000);
    EXPECT_THAT(taken(), ElementsAre("0:GetStatus", "1:GetStatus", "2:GetStatus"))
        << "a poll's queries behind the Stops leave them to join";
    // The first flood press after Esc is told again, so the bar shows the stop pressed last;
    // the presses after it join.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].command, flood);
    EXPECT_EQ(heard[1].command, "Esc key");
    EXPECT_EQ(heard[2].command, flood);

    for (int unit = 0; unit < 3; ++unit) {
        net_.unit(unit).holdReplies = false;
        net_.releaseReplies(unit);
        EXPECT_FALSE(harness_.context.orders.owedStop(unit)) << "Tarlo " << unit + 1;
    }
    taken();
    pressFlood(1);
    EXPECT_THAT(taken(), ElementsAre("0:Stop", "1:Stop", "2:Stop"))
        << "an answered Stop is joined no more";
    harness_.clock.advance(StopRuns::kRunQuiet);
    const std::vector<std::string> log = logTexts();
    EXPECT_EQ(std::count(log.begin(), log.end(), flood + ": Stop sent to Tarlo 1, 2, 3"), 1);
    EXPECT_THAT(log, Contains("Esc key: Stop sent to Tarlo 1, 2, 3"));
    EXPECT_EQ(log.back(), flood + " x3,001 in 0.0 s");
}

// A unit that keeps a stop, its link down, is told owed once, from the first press: stops
// pressed again and again, of one kind or of several, add no alarm of their own.
TEST_F(StopPathTest, AUnitKeepingAStopIsToldOwedOnceHoweverManyStopsArePressed) {
    openAll();
    net_.holdConnects = true;
    net_.closeByUnit(1);
    turn();
    for (int press = 0; press < 100; ++press) {
        harness_.supervisor.StopKeyPressed(press % 2 == 0 ? "Esc key" : "Stop All");
    }
    const std::vector<UnitEvent::Kind> told = eventsOf(1);
    EXPECT_EQ(std::count(told.begin(), told.end(), UnitEvent::Kind::StopOwed), 1);
    EXPECT_EQ(harness_.stripView.stopOwed[1], owedSinceEsc());
}

// A disconnect forgets the owed stop; pressed again while the unit is opened anew, the same stop
// joins the one told, owes it again and shows it.
TEST_F(StopPathTest, AStopKeptAgainAfterADisconnectForgotItIsShownOwed) {
    openAll();
    net_.holdConnects = true;
    net_.closeByUnit(1);
    turn();
    harness_.supervisor.StopKeyPressed("Esc key");
    ASSERT_EQ(harness_.stripView.stopOwed[1], owedSinceEsc());
    harness_.supervisor.DisconnectUnit(1);
    open(1);
    ASSERT_EQ(harness_.stripView.stopOwed[1], "");
    harness_.supervisor.StopKeyPressed("Esc key");
    EXPECT_EQ(harness_.stripView.stopOwed[1], owedSinceEsc());
}

// The take decides what the All commands address, never what a stop does: every stop reaches
// the units out of the take, and one owed by a unit out of the take goes out when it is back.
TEST_F(StopPathTest, EveryStopReachesTheUnitsOutOfTheTake) {
    openAll();
    harness_.supervisor.SetInTake(0, false);
    harness_.supervisor.SetInTake(2, false);
    const std::vector<std::function<void()>> stops = {
        [&] { harness_.supervisor.StopKeyPressed("Esc key"); },
        [&] { harness_.supervisor.StopEverything("Stop"); },
        [&] { control_.AllStop(); },
        [&] { control_.StopUnit(2); },
    };
    const std::vector<std::vector<std::string>> reached = {
        {"0:Stop", "1:Stop", "2:Stop"},
        {"0:Stop", "1:Stop", "2:Stop"},
        {"0:Stop", "1:Stop", "2:Stop"},
        {"2:Stop"},
    };
    for (std::size_t press = 0; press < stops.size(); ++press) {
        stops[press]();
        EXPECT_THAT(taken(), ::testing::ElementsAreArray(reached[press])) << "stop " << press;
    }

    net_.holdConnects = true;
    net_.closeByUnit(2);
    harness_.supervisor.StopKeyPressed("Esc key");
    EXPECT_THAT(taken(), ElementsAre("0:Stop", "1:Stop"));
    EXPECT_EQ(harness_.stripView.stopOwed[2], owedSinceEsc());
    harness_.clock.advance(seconds(1));
    net_.finishHeldConnects();
    EXPECT_THAT(taken(), ElementsAre("2:GetVersion", "2:Stop"));
}

// The operator opens a running unit again and presses Esc before the connection is made: the
// unit counts as addressed, and gets its Stop behind the version request.
TEST_F(StopPathTest, AStopPressedWhileTheOperatorReopensAUnitIsKeptForIt) {
    openAll();
    net_.holdConnects = true;
    open(2);
    harness_.supervisor.StopKeyPressed("Esc key");
    EXPECT_THAT(taken(), ElementsAre("0:Stop", "1:Stop"));
    EXPECT_THAT(logTexts(), Not(Contains(HasSubstr("no unit to send Stop to"))));

    net_.finishHeldConnects();
    EXPECT_THAT(taken(), ElementsAre("2:GetVersion", "2:Stop"));
}

// Units opened at start-up are stopped by an Esc pressed before any of them connected.
TEST_F(StopPathTest, AStopPressedWhileUnitsAreFirstOpenedReachesEachAsItConnects) {
    net_.holdConnects = true;
    for (int unit = 0; unit < 3; ++unit) {
        open(unit);
    }
    harness_.supervisor.StopKeyPressed("Esc key");
    EXPECT_THAT(logTexts(), Contains("Esc key: no unit to send Stop to; kept for Tarlo 1, 2, 3 "
                                     "until it is back"));
    net_.finishHeldConnects();
    EXPECT_THAT(taken(), ElementsAre("0:GetVersion", "0:Stop", "1:GetVersion", "1:Stop",
                                     "2:GetVersion", "2:Stop"));
}

// The unit stopped reading: the Stop was written, but no reply came before the link was given up.
// It stays owed and goes out again on the reconnection.
TEST_F(StopPathTest, AStopWrittenIntoALinkThatDiesUnansweredIsKept) {
    openAll();
    net_.unit(0).holdReplies = true;
    harness_.supervisor.StopKeyPressed("Esc key");
    EXPECT_THAT(taken(), ElementsAre("0:Stop", "1:Stop", "2:Stop"));
    harness_.clock.advance(seconds(5));
    EXPECT_EQ(harness_.stripView.connectButtons[0], "Lost \u00b7 retry 1 s");
    EXPECT_EQ(harness_.stripView.stopOwed[0], owedSinceEsc());

    net_.unit(0).holdReplies = false;
    harness_.clock.advance(seconds(1));
    EXPECT_THAT(taken(), ElementsAre("0:GetVersion", "0:Stop"));
    EXPECT_EQ(harness_.stripView.stopOwed[0], "");
}

// A frozen unit accepts the connection and answers nothing: that is no reconnection, and the stop
// it owes stays owed for the next try. The Stop written on that connection is told as sent, and
// as acknowledged only once a unit answers it.
TEST_F(StopPathTest, AReconnectionWhoseVersionIsNotAnsweredIsAFailedTryAndKeepsTheStop) {
    openAll();
    net_.closeByUnit(0);
    harness_.supervisor.StopKeyPressed("Esc key");
    taken();
    net_.unit(0).holdReplies = true;
    harness_.clock.advance(seconds(1));
    EXPECT_THAT(taken(), ElementsAre("0:GetVersion", "0:Stop"));
    EXPECT_THAT(logTexts(), Contains(pressedAtEsc() + " sent on the new connection"));
    harness_.clock.advance(kReplyTimeout);
    EXPECT_THAT(logTexts(), Not(Contains("Reconnected")));
    EXPECT_THAT(logTexts(), Not(Contains(HasSubstr("acknowledged"))));
    EXPECT_NE(harness_.stripView.connectButtons[0], "localhost");
    EXPECT_FALSE(harness_.context.link(0).isUp());
    EXPECT_EQ(harness_.stripView.stopOwed[0], owedSinceEsc());
    EXPECT_THAT(eventsOf(0), Not(Contains(UnitEvent::Kind::StopSettled)));

    net_.unit(0).holdReplies = false;
    harness_.clock.advance(seconds(3));
    EXPECT_THAT(logTexts(), Contains("Reconnected"));
    EXPECT_THAT(logTexts(), Contains(pressedAtEsc() + " acknowledged"));
    EXPECT_EQ(harness_.stripView.stopOwed[0], "");
    EXPECT_THAT(eventsOf(0), Contains(UnitEvent::Kind::StopSettled));
}

TEST_F(StopPathTest, APerUnitStopOfALostUnitIsKeptAndSaysSo) {
    openAll();
    harness_.supervisor.SetAutoReconnect(false);
    net_.closeByUnit(1);
    taken();
    control_.StopUnit(1);
    EXPECT_EQ(harness_.reporter.lastStatus(), "Stop kept for 2 until it is back ");
    EXPECT_THAT(taken(), IsEmpty());

    open(1);
    EXPECT_THAT(taken(), ElementsAre("1:GetVersion", "1:Stop"));
}

// The operator takes out a unit a step tick waits on: the run's failure does not keep a stop for
// the unit just taken out.
TEST_F(StopPathTest, DisconnectingAUnitAStepTickWaitsOnKeepsNoStopForIt) {
    openAll();
    test_support::ManualTimerService stepTimers;
    StepPage step(harness_.context, harness_.supervisor, stepTimers);
    test_support::RecordingStepPageView stepView;
    step.InitialiseView(stepView, 600);
    step.sequencer().settings().moveStart = 0.0f;
    step.sequencer().settings().moveEnd = 10.0f;
    step.sequencer().StartStepping();
    ASSERT_TRUE(step.sequencer().runActive());
    harness_.supervisor.StatusPoll();
    net_.unit(2).holdReplies = true;
    for (int tick = 0; tick < 3; ++tick) {
        step.sequencer().onTimer(kStepTimerId);
    }
    ASSERT_THAT(taken(), Contains("2:GotoFrame(0)"));

    harness_.supervisor.DisconnectUnit(2);

    EXPECT_EQ(harness_.stripView.stopOwed[2], "");
    EXPECT_THAT(logTexts(), Not(Contains(HasSubstr("kept for Tarlo 3"))));
}

// A unit that answers after the reply bound has the command, but whether it took it is not
// known then: it is not named as not reached, the command is not done, and a refusal it sends
// late is a line of the log about it, however late it comes. A late acceptance tells nothing.
TEST_F(StopPathTest, AUnitAnsweringLateWasReachedButTheCommandIsNotDone) {
    openAll();
    std::vector<CommandOutcome> told;
    const CommandOutcomes::Subscription listening = harness_.context.outcomes.listen(
        [&told](const CommandOutcome& outcome) { told.push_back(outcome); });
    net_.unit(1).holdReplies = true;
    net_.unit(1).errors[{1, 2}] = 3;
    control_.ForwardRunAll();
    harness_.clock.advance(kReplyTimeout);

    EXPECT_EQ(harness_.reporter.lastStatus(),
              "Forward Run sent to All - no answer in time: Tarlo 2");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].done());
    EXPECT_THAT(told[0].notReached, IsEmpty());
    EXPECT_THAT(told[0].late, ElementsAre(1));

    const std::size_t linesBefore = harness_.context.log.entries().size();
    harness_.clock.advance(seconds(3));
    net_.releaseReplies(1);
    ASSERT_EQ(harness_.context.log.entries().size(), linesBefore + 1);
    const LogEntry& late = harness_.context.log.entries().back();
    EXPECT_EQ(late.unit, 1);
    EXPECT_EQ(late.text,
              "Late refusal of ForwardRun (no reply within 1000 ms): Function 1 2 Illegal run "
              "state");
    EXPECT_THAT(harness_.reporter.boxes, IsEmpty());

    net_.unit(1).errors.clear();
    control_.ForwardRunAll();
    harness_.clock.advance(kReplyTimeout);
    net_.releaseReplies(1);
    int lateRefusals = 0;
    for (const LogEntry& entry : harness_.context.log.entries()) {
        lateRefusals += entry.text.starts_with("Late refusal") ? entry.repeats : 0;
    }
    EXPECT_EQ(lateRefusals, 1);
}

// Every unit gets Forward Run All before any reply is awaited: a slow unit and a refusing one
// hold back none of the others, and the refusal's box opens while the slow unit still owes its
// reply.
TEST_F(StopPathTest, AnAllCommandStartsEveryUnitTogether) {
    openAll();
    harness_.context.halfTakes = true;
    net_.unit(0).holdReplies = true;
    net_.unit(1).errors[{1, 2}] = 3;
    harness_.reporter.holdBoxes = true;
    control_.ForwardRunAll();
    EXPECT_THAT(taken(), ElementsAre("0:ForwardRun", "1:ForwardRun", "2:ForwardRun"));
    EXPECT_THAT(harness_.reporter.boxes, ElementsAre("Function 1 2 Illegal run state\n"));
    // The acknowledgement comes once every reply is in and judged, the box still open.
    EXPECT_THAT(harness_.reporter.statuses, IsEmpty());
    net_.releaseReplies(0);
    EXPECT_THAT(harness_.reporter.statuses, ElementsAre("Forward Run sent to All "));
}

// A unit of the take refusing an All command the others took stops the whole take at once,
// its box still open and the slowest unit's reply still to come; HalfTakes lets the others carry
// on.
TEST_F(StopPathTest, ARefusalAfterTheWriteStopsTheTakeAtOnceUnlessHalfTakesIsSet) {
    const struct Case {
        const char* name;
        bool halfTakes;
        std::vector<std::string> taken;
    } cases[] = {
        {"stops the take", false, {"0:Shoot", "1:Shoot", "2:Shoot", "0:Stop", "1:Stop", "2:Stop"}},
        {"half takes", true, {"0:Shoot", "1:Shoot", "2:Shoot"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test_support::FakeUnitNetwork net;
        test_support::ConsoleHarness harness{net};
        ControlPage control(harness.context, harness.supervisor);
        control.Initialise(controlView_);
        harness.context.halfTakes = row.halfTakes;
        for (int unit = 0; unit < 3; ++unit) {
            net.attach(harness.context, unit);
            harness.context.unitTable.units[unit].runState = run_state::kShootReady;
        }
        net.unit(0).holdReplies = true;
        net.unit(1).errors[{1, 1}] = 3;
        harness.reporter.holdBoxes = true;
        std::vector<std::string> alarms;
        const auto listening =
            harness.context.outcomes.listen([&alarms](const CommandOutcome& told) {
                if (told.stoppedTake && !told.stop) {
                    alarms.push_back(told.text);
                }
            });
        control.ShootAll();
        EXPECT_EQ(net.log(true), row.taken);
        EXPECT_EQ(harness.reporter.openBoxes.size(), 1u);
        EXPECT_EQ(alarms, row.halfTakes ? std::vector<std::string>{}
                                        : std::vector<std::string>{
                                              "Shoot All stopped: Tarlo 2 refused - Illegal run "
                                              "state"});
    }
}

// A unit taken out of the take after the command went to it is still of that take: a refusal
// that comes later stops it with the others.
TEST_F(StopPathTest, ATakeStoppedForARefusalStopsEveryUnitTheCommandWentTo) {
    for (int unit = 0; unit < 3; ++unit) {
        net_.attach(harness_.context, unit);
        harness_.context.unitTable.units[unit].runState = run_state::kShootReady;
    }
    net_.unit(1).holdReplies = true;
    net_.unit(1).errors[{1, 1}] = 3;
    control_.ShootAll();
    harness_.supervisor.SetInTake(2, false);
    net_.releaseReplies(1);
    EXPECT_EQ(net_.log(true), (std::vector<std::string>{"0:Shoot", "1:Shoot", "2:Shoot", "0:Stop",
                                                        "1:Stop", "2:Stop"}));
}

// A per-unit Stop ends that unit's part of a jog held on every unit: the repeat and the release
// send it nothing more, the others go on.
TEST_F(StopPathTest, APerUnitStopEndsThatUnitsPartOfAHeldJog) {
    openAll();
    test_support::ManualTimerService browseTimers;
    BrowsePage browse(harness_.context, harness_.supervisor, browseTimers);
    JogButton forwards{harness_.context, harness_.mainTimers, browse.operations(), kAllUnitsTarget,
                       1.0f};
    forwards.Press();
    taken();
    control_.StopUnit(1);
    EXPECT_THAT(taken(), ElementsAre("1:Stop"));

    harness_.supervisor.onTimer(kJogRepeatTimerId);
    forwards.Release();
    EXPECT_THAT(taken(),
                ElementsAre("0:BrowseSpeed(1, param 65535)", "2:BrowseSpeed(1, param 65535)",
                            "0:BrowseSpeed(0, param 65535)", "2:BrowseSpeed(0, param 65535)"));
}

// The forgotten stop is told as forgotten, never as acknowledged; a unit that owed nothing
// leaves no such line.
TEST_F(StopPathTest, OnlyTheOperatorsDisconnectForgetsAnOwedStopAndSaysSo) {
    openAll();
    harness_.supervisor.SetAutoReconnect(false);
    net_.closeByUnit(0);
    harness_.supervisor.StopKeyPressed("Esc key");
    const std::string pressedAt = ClockTime(harness_.wallTime);
    harness_.wallTime += seconds(1);
    harness_.supervisor.DisconnectUnit(0);
    harness_.supervisor.DisconnectUnit(1);
    EXPECT_EQ(harness_.stripView.stopOwed[0], "");
    const std::string forgotten =
        "Stop owed since " + pressedAt + " forgotten: Tarlo 1 disconnected";
    EXPECT_THAT(logTexts(), Contains(forgotten));
    EXPECT_THAT(logTexts(), Not(Contains(HasSubstr("Tarlo 2 disconnected"))));
    EXPECT_THAT(eventsOf(0),
                ElementsAre(UnitEvent::Kind::Lost, UnitEvent::Kind::StopOwed,
                            UnitEvent::Kind::StopForgotten, UnitEvent::Kind::Disconnected));
    EXPECT_THAT(events_, Contains(::testing::Field(&UnitEvent::text, forgotten)));
    taken();
    open(0);
    EXPECT_THAT(taken(), ElementsAre("0:GetVersion"));
}

struct FailedOpenCase {
    const char* name;
    std::function<void(test_support::FakeUnitNetwork&, UnitDestination&)> fail;
    const char* button;
};

void PrintTo(const FailedOpenCase& row, std::ostream* out) {
    *out << row.name;
}

class FailedOpenTest : public StopPathTest, public ::testing::WithParamInterface<FailedOpenCase> {};

// The Open has failed and its box is still open: the unit is not being opened, so a stop (Esc, a
// signal's quit) keeps nothing for it, and its next Open sends no Stop.
TEST_P(FailedOpenTest, AnOpenThatHasFailedAddressesNoStopWhileItsBoxIsOpen) {
    UnitDestination destination;
    destination.address = kLocalAddress;
    destination.port = kFirstPort;
    GetParam().fail(net_, destination);
    harness_.reporter.holdBoxes = true;
    harness_.supervisor.Open(0, destination);
    ASSERT_THAT(harness_.reporter.openBoxes, Not(IsEmpty()));
    EXPECT_EQ(harness_.stripView.connectButtons[0], GetParam().button);

    harness_.supervisor.StopKeyPressed("Esc key");
    harness_.supervisor.StopEverything("Quit on signal 15");
    EXPECT_THAT(logTexts(), Contains("Esc key: no unit to send Stop to"));
    EXPECT_THAT(logTexts(), Contains("Quit on signal 15: no unit to send Stop to"));
    EXPECT_EQ(harness_.stripView.stopOwed[0], "");
    // Its only event is the failed Open's alarm: no stop is owed, settled or forgotten.
    EXPECT_THAT(eventsOf(0), ElementsAre(UnitEvent::Kind::OpenFailed));

    harness_.reporter.closeBoxes();
    harness_.reporter.closeBoxes();
    net_.unit(0).refuseConnects = false;
    open(0);
    EXPECT_THAT(taken(), ElementsAre("0:GetVersion"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedOpenTest,
    ::testing::Values(FailedOpenCase{"ConnectionRefused",
                                     [](test_support::FakeUnitNetwork& net, UnitDestination&) {
                                         net.unit(0).refuseConnects = true;
                                     },
                                     "Refused"},
                      FailedOpenCase{
                          "HostNameNotFound",
                          [](test_support::FakeUnitNetwork& net, UnitDestination& destination) {
                              net.nameLookup.reset();
                              destination.useName = true;
                              destination.hostName = "rig-gone";
                          },
                          "Not Found"}),
    [](const ::testing::TestParamInfo<FailedOpenCase>& row) { return row.param.name; });

}  // namespace
}  // namespace orvanta

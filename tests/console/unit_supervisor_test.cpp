#include "console/unit_supervisor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "console/jog_repeat.h"
#include "console/things_in_motion.h"
#include "protocol/protocol.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/log_texts.h"

namespace orvanta {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class UnitSupervisorTest : public ::testing::Test {
protected:
    test_support::FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
};

TEST_F(UnitSupervisorTest, InitialiseShowsNotConnectedAndStartsThePoll) {
    harness_.supervisor.Initialise();
    EXPECT_THAT(harness_.reporter.statuses, ElementsAre("Not Connected"));
    EXPECT_EQ(harness_.mainTimers.periodOf(kStatusPollTimerId), 500);
}

TEST_F(UnitSupervisorTest, PollWithNoUnitConnectedSendsAndChangesNothing) {
    harness_.supervisor.onTimer(kStatusPollTimerId);
    EXPECT_THAT(net_.log(true), IsEmpty());
    EXPECT_THAT(harness_.stripView.statusButtons[0], IsEmpty());
}

TEST_F(UnitSupervisorTest, PollShowsRunStateTextAndTruncatedFrame) {
    // The frame is cut toward zero and padded on the left to six characters: 12.9 gives "    12",
    // -0.5 gives "     0" with no minus sign, and -7.9 gives "    -7". Six is a minimum width, so
    // 1234567 is shown whole. A frame of 3.0e9 is held to the largest 32-bit integer, and NaN
    // becomes 0. Run states without a name, such as 41 and -3, are shown by number.
    const struct {
        std::int16_t runState;
        float frame;
        const char* status;
        const char* frameText;
    } cases[] = {
        {0, 12.9f, "HHB State", "    12"},
        {9, -0.5f, "Stopping", "     0"},
        {41, -7.9f, "State 41", "    -7"},
        {-3, 250.0f, "State -3", "   250"},
        {46, 1234567.0f, "Exposing", "1234567"},
        // Frames come from the unit: out-of-range and NaN values still show something defined.
        {7, 3.0e9f, "Running", "2147483647"},
        {7, std::nanf(""), "Running", "     0"},
    };
    for (const auto& c : cases) {
        // Attaching again with the not-polled state clears what the previous row left, so the run
        // state checked below has to come from this row's poll.
        net_.attach(harness_.context, 3, kRunStateNotPolled);
        net_.unit(3).runState = c.runState;
        net_.unit(3).frame = c.frame;
        harness_.supervisor.StatusPoll();
        EXPECT_EQ(harness_.stripView.statusButtons[3], c.status);
        EXPECT_EQ(harness_.stripView.frameCounts[3], c.frameText);
        EXPECT_EQ(harness_.context.unitTable.units[3].runState, c.runState);
        // The reporter gets the bare number even for a state that has a name: 46 is "Exposing" on
        // the strip and "Tarlo Status 46" here.
        EXPECT_EQ(harness_.reporter.lastStatus(),
                  "Tarlo Status " + std::to_string(c.runState) + "\n");
    }
}

TEST_F(UnitSupervisorTest, PollAsksEveryConnectedUnitAndCountsItsPolls) {
    net_.attach(harness_.context, 4);
    net_.attach(harness_.context, 1);
    harness_.supervisor.StatusPoll();
    // Unit 4 was attached first, yet unit 1 is asked first: the pass goes by index. As the fake
    // answers at once, each unit's GetFrame goes out before the next unit's GetStatus.
    EXPECT_THAT(net_.log(true),
                ElementsAre("1:GetStatus", "1:GetFrame", "4:GetStatus", "4:GetFrame"));
    EXPECT_EQ(harness_.context.unitTable.units[4].pollsStarted, 1u);
    EXPECT_EQ(harness_.context.unitTable.units[4].pollsFinished, 1u);
    // A unit that is not connected is passed over before its poll is counted as started.
    EXPECT_EQ(harness_.context.unitTable.units[2].pollsStarted, 0u);
}

TEST_F(UnitSupervisorTest, ASlowUnitDelaysOnlyItsOwnStripAndIsNotAskedTwice) {
    net_.attach(harness_.context, 0, 0, 1.0f);
    net_.attach(harness_.context, 1, 0, 2.0f);
    // Unit 0 takes the request but its answer waits for releaseReplies, so its poll stays open
    // across both passes below.
    net_.unit(0).holdReplies = true;
    net_.unit(0).runState = 7;
    net_.unit(1).runState = 40;
    harness_.supervisor.StatusPoll();
    EXPECT_EQ(harness_.stripView.statusButtons[1], "Browsing");
    EXPECT_EQ(harness_.stripView.statusButtons[0], "");
    // The slow unit's poll has not finished: the next pass leaves it out rather than queue
    // another poll behind it.
    harness_.supervisor.StatusPoll();
    // The first pass gives the first three entries. The second adds the two of unit 1 alone, since
    // unit 0 still owes the answer to its first GetStatus.
    EXPECT_THAT(net_.log(true), ElementsAre("0:GetStatus", "1:GetStatus", "1:GetFrame",
                                            "1:GetStatus", "1:GetFrame"));
    net_.releaseReplies(0);  // the status: the frame request goes out now
    // A second release is needed because replies are still held: the GetFrame went out when the
    // status came in, after the first release had done its work.
    net_.releaseReplies(0);
    EXPECT_EQ(harness_.stripView.statusButtons[0], "Running");
    EXPECT_EQ(harness_.context.unitTable.units[0].pollsFinished, 1u);
}

// A box open holds back no poll, not even its own unit's: the first refusal is its box, the
// second, one pass later and the box still open, the unit's alarm.
TEST_F(UnitSupervisorTest, AnOpenErrorBoxHoldsBackNoPollAndTheRefusalsBecomeAnAlarm) {
    net_.attach(harness_.context, 0);
    net_.attach(harness_.context, 1);
    net_.unit(0).errors[{3, 1}] = 2;
    std::vector<std::string> events;
    const auto listening = harness_.context.unitEvents.listen(
        [&events](const UnitEvent& event) { events.push_back(event.text); });
    harness_.reporter.holdBoxes = true;
    for (int pass = 0; pass < 3; ++pass) {
        harness_.supervisor.StatusPoll();
    }
    EXPECT_THAT(harness_.reporter.boxes, ElementsAre("Function 3 1 Bad Minor\n"));
    EXPECT_EQ(harness_.reporter.openBoxes.size(), 1u);
    EXPECT_EQ(harness_.context.unitTable.units[0].pollsFinished, 3u);
    EXPECT_EQ(harness_.context.unitTable.units[1].pollsFinished, 3u);
    EXPECT_THAT(events, ElementsAre("Polls refused: Function 3 1 Bad Minor"));
}

// Whoever follows the units hears a pass once its replies are in, or at the reply bound for a
// pass still waiting then, and each new run state or frame as it comes; never at the pass's
// start, before any unit has answered. Units 1 and 2 stand idle at frame 0, answering each
// request `delay` after it was written.
TEST(PollNews, TheNewsOfAPassComeWithItsRepliesNotWhenItBegins) {
    using std::chrono::milliseconds;
    using test_support::FakeUnitNetwork;
    const struct Case {
        const char* name;
        milliseconds delay;
        std::function<void(FakeUnitNetwork& net, UnitSupervisor& supervisor)> arrange;
        // When the news was told, in ms after the pass began.
        std::vector<long long> toldAt;
    } cases[] = {
        {"nothing new: when the last frame is in", milliseconds(300), {}, {600}},
        {"a new run state: as its status comes, then the pass",
         milliseconds(300),
         [](FakeUnitNetwork& net, UnitSupervisor&) { net.unit(0).runState = run_state::kRunning; },
         {300, 600}},
        {"a new frame: as it comes",
         milliseconds(300),
         [](FakeUnitNetwork& net, UnitSupervisor&) { net.unit(1).frame = 7.0f; },
         {600, 600}},
        {"a unit that never answers: the pass at the reply bound",
         milliseconds(300),
         [](FakeUnitNetwork& net, UnitSupervisor&) {
             net.unit(0).runState = run_state::kPrerolling;
             net.unit(1).holdReplies = true;
         },
         {300, 1000}},
        {"frames due after the bound: the pass at the bound, each frame as it comes",
         milliseconds(900),
         [](FakeUnitNetwork& net, UnitSupervisor&) {
             net.unit(0).runState = run_state::kGoingTo;
             net.unit(1).frame = 3.0f;
         },
         {900, 1000, 1800}},
        {"no unit to ask: at once",
         milliseconds(300),
         [](FakeUnitNetwork&, UnitSupervisor& supervisor) {
             supervisor.DisconnectUnit(0);
             supervisor.DisconnectUnit(1);
         },
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUnitNetwork net;
        test_support::ConsoleHarness harness(net);
        net.attach(harness.context, 0);
        net.attach(harness.context, 1);
        net.answerOnLaterTurn(harness.clock, c.delay);
        if (c.arrange) {
            c.arrange(net, harness.supervisor);
        }
        const auto began = harness.clock.now();
        std::vector<long long> toldAt;
        const PollFeed::Subscription listening = harness.supervisor.listenToPolls([&] {
            toldAt.push_back(
                std::chrono::duration_cast<milliseconds>(harness.clock.now() - began).count());
        });
        harness.supervisor.StatusPoll();
        harness.clock.advance(milliseconds(2500));
        EXPECT_EQ(toldAt, c.toldAt);
    }
}

TEST_F(UnitSupervisorTest, FailedStatusKeepsTheDisplayAndSkipsTheFrame) {
    net_.attach(harness_.context, 0, 4, 10.0f);
    harness_.supervisor.StatusPoll();
    // The first poll has put "Shoot Ready" on the strip. The error comes together with a new run
    // state, 7, so a poll that used the state of a failed reply would show "Running".
    net_.unit(0).errors[{3, 1}] = 6;
    net_.unit(0).runState = 7;
    harness_.supervisor.StatusPoll();
    EXPECT_EQ(harness_.stripView.statusButtons[0], "Shoot Ready");
    EXPECT_EQ(harness_.context.unitTable.units[0].runState, 4);
    // The second poll ends after its GetStatus: a failed status means no frame is asked for, so
    // frame 10 stays as it was.
    EXPECT_THAT(net_.log(true), ElementsAre("0:GetStatus", "0:GetFrame", "0:GetStatus"));
    EXPECT_THAT(harness_.reporter.boxes, ElementsAre("Function 3 1 Not Done\n"));
    EXPECT_EQ(harness_.reporter.boxMessages[0].title, "Unit 1 - fake-host");
}

TEST_F(UnitSupervisorTest, OnlyASuccessfulFrameReplyIsStoredAndShown) {
    const struct Case {
        const char* name;
        std::uint16_t magic;
        std::uint16_t count;
        std::int16_t error;
        const char* shown;
        float stored;
    } cases[] = {
        {"success", kFrameMagic, 1, 0, "    33", 33.0f},
        // A unit's error empties the box; its value is no frame position.
        {"unit error", kFrameMagic, 1, 4, "", 12.0f},
        // Bytes the exchange did not accept are no reply at all: nothing new is shown.
        {"wrong magic", 0x1234, 1, 0, "    12", 12.0f},
        {"count 0", kFrameMagic, 0, 0, "    12", 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts again from a stored frame of 12; otherwise the 33 stored by the success
        // row would carry over into the rows that expect no change.
        net_.attach(harness_.context, 0, 0, 12.0f);
        // The box is filled beforehand so that the two kinds of failure can be told apart: a unit
        // error empties it, while a reply that was not accepted leaves "    12" standing.
        harness_.stripView.frameCounts[0] = "    12";
        net_.responder = [&](int, const CommandFrame& request) -> std::optional<CommandFrame> {
            if (protocol::CommandCode{request.major, request.minor} !=
                protocol::command_code::kGetFrame) {
                // With no reply from the responder the fake answers in its usual way. The status
                // must succeed here, or the poll would never ask for the frame.
                return std::nullopt;
            }
            CommandFrame reply;
            reply.magic = c.magic;
            reply.major = request.major;
            reply.minor = request.minor;
            reply.count = c.count;
            reply.error = c.error;
            // The failing rows carry 33 too, so a value taken from a bad reply would show up as "
            // 33" or as a stored 33.
            reply.values[0] = 33.0f;
            return reply;
        };
        harness_.supervisor.StatusPoll();
        EXPECT_EQ(harness_.stripView.frameCounts[0], c.shown);
        EXPECT_FLOAT_EQ(harness_.context.unitTable.units[0].framePosition, c.stored);
    }
}

// The status request carries no value, and its reply's count need not say one came back: a reply
// with the magic, its echo and no error carries the run state whatever its count. One with a
// wrong magic is no reply at all. Neither raises a box, and a count-0 reply writes no status
// text.
TEST_F(UnitSupervisorTest, AStatusReplyWithCountZeroIsAStateAndOneWithAWrongMagicIsNot) {
    const struct Case {
        const char* name;
        std::uint16_t magic;
        const char* shown;
        std::int16_t stored;
    } cases[] = {
        {"count 0", kFrameMagic, "State 256", 256},
        {"wrong magic", 0x1234, "Shoot Ready", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The responder of the previous row must go before the poll below, or it would answer that
        // poll with state 256 and this row would not start from "Shoot Ready".
        net_.responder = nullptr;
        net_.attach(harness_.context, 0, 4, 12.0f);
        harness_.supervisor.StatusPoll();
        // Drops the status text written by the ordinary poll just made, so the checks that nothing
        // was reported see the second poll alone.
        harness_.reporter.clear();
        net_.responder = [&c](int, const CommandFrame& request) -> std::optional<CommandFrame> {
            if (protocol::CommandCode{request.major, request.minor} !=
                protocol::command_code::kGetStatus) {
                return std::nullopt;
            }
            CommandFrame reply;
            reply.magic = c.magic;
            reply.major = request.major;
            reply.minor = request.minor;
            reply.count = 0;
            // The run state travels in param and not in the values, which is why a count of 0 does
            // not matter. 256 needs more than one byte, so a state cut to its low byte would show
            // as 0.
            reply.param = 256;
            return reply;
        };
        harness_.supervisor.StatusPoll();
        EXPECT_EQ(harness_.stripView.statusButtons[0], c.shown);
        EXPECT_EQ(harness_.context.unitTable.units[0].runState, c.stored);
        EXPECT_THAT(harness_.reporter.statuses, IsEmpty());
        EXPECT_THAT(harness_.reporter.boxes, IsEmpty());
    }
}

// A unit answering every poll after the reply bound looks live no longer: from the third poll
// in a row it is shown as not answering, stale, once in the log, and counts as possibly moving
// for a quit; its first answer in time brings it back.
TEST_F(UnitSupervisorTest, AUnitSlowerThanTheReplyBoundIsShownNotAnsweringUntilItAnswersInTime) {
    net_.attach(harness_.context, 0, 0, 10.0f);
    // Gives the strip the name that has to come back on the button once the unit answers in time
    // again.
    harness_.supervisor.MarkUnitConnected(0, "rig-a");
    harness_.supervisor.StatusPoll();
    net_.unit(0).holdReplies = true;
    // Each pass lets one poll run past its reply bound. The third changes the strip, and the
    // fourth shows that the log line is written once and not again for every further miss.
    for (int poll = 0; poll < 4; ++poll) {
        harness_.supervisor.StatusPoll();
        harness_.clock.advance(kReplyTimeout);
    }
    EXPECT_EQ(harness_.stripView.connectButtons[0], "Not answering");
    EXPECT_FALSE(harness_.stripView.live[0]);
    const std::vector<std::string> log = test_support::LogTexts(harness_.context.log);
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "Not answering: no reply within 1000 ms to 3 polls in a row"),
              1);
    EXPECT_THAT(ThingsInMotion(harness_.context, {}), ElementsAre("Tarlo 1 (not answering)"));

    net_.unit(0).holdReplies = false;
    // The held answers are let out before the next poll. Replies are paired with requests in
    // order, so the late ones have to be used up before a new request can be answered in time.
    net_.releaseReplies(0);
    harness_.supervisor.StatusPoll();
    EXPECT_EQ(harness_.stripView.connectButtons[0], "rig-a");
    EXPECT_TRUE(harness_.stripView.live[0]);
    EXPECT_THAT(test_support::LogTexts(harness_.context.log),
                ::testing::Contains("Answering again"));
    EXPECT_THAT(ThingsInMotion(harness_.context, {}), IsEmpty());
}

// A unit frozen mid-run is drawn stale at its first poll left unanswered past the reply bound,
// one poll period and the bound after its last answer, with the age of what it shows growing at
// each poll tick; "Not answering" and "Lost" follow as before, and its texts stay stale.
TEST_F(UnitSupervisorTest, AFrozenUnitIsStaleAtItsFirstLatePollThenNotAnsweringThenLost) {
    using std::chrono::milliseconds;
    net_.attach(harness_.context, 0, run_state::kRunning, 97.0f);
    net_.attach(harness_.context, 1, run_state::kRunning, 97.0f);
    const milliseconds period(kStatusPollPeriodMs);
    const auto tick = [&] {
        harness_.clock.advance(period);
        harness_.supervisor.onTimer(kStatusPollTimerId);
    };
    harness_.supervisor.onTimer(kStatusPollTimerId);
    net_.unit(0).holdReplies = true;
    tick();
    harness_.clock.advance(kReplyTimeout - milliseconds(1));
    EXPECT_TRUE(harness_.stripView.live[0]) << "its poll is not late yet";

    harness_.clock.advance(milliseconds(1));
    EXPECT_FALSE(harness_.stripView.live[0]);
    EXPECT_EQ(harness_.stripView.stateAges[0], "Stale 1.5 s");
    EXPECT_EQ(harness_.stripView.statusButtons[0], "Running");
    EXPECT_EQ(harness_.stripView.frameCounts[0], "    97");
    EXPECT_TRUE(harness_.stripView.live[1]);
    EXPECT_EQ(harness_.stripView.stateAges[1], "");

    tick();
    EXPECT_EQ(harness_.stripView.stateAges[0], "Stale 2.0 s");
    for (int poll = 0; poll < 6; ++poll) {
        tick();
    }
    EXPECT_EQ(harness_.stripView.connectButtons[0], "Not answering");
    EXPECT_EQ(harness_.stripView.stateAges[0], "Stale 5.0 s");
    harness_.clock.advance(kSilenceLimit);
    EXPECT_EQ(harness_.stripView.connectButtons[0].substr(0, 4), "Lost");
    EXPECT_FALSE(harness_.stripView.live[0]);
    for (int poll = 0; poll < 120; ++poll) {
        tick();
    }
    EXPECT_EQ(harness_.stripView.stateAges[0], "Stale 1 min");
    EXPECT_TRUE(harness_.stripView.live[1]);
}

// The operator opens a running unit again at an address where nothing listens: what the strip
// shows of it is stale from the Open on.
TEST_F(UnitSupervisorTest, AFailedReopenLeavesTheUnitsLastTextsStale) {
    net_.attach(harness_.context, 0, 7, 1234.0f);
    harness_.supervisor.StatusPoll();
    ASSERT_TRUE(harness_.stripView.live[0]);
    net_.connectError = wsa_error::kConnectionRefused;
    harness_.supervisor.Open(0, UnitDestination{});
    EXPECT_EQ(harness_.stripView.connectButtons[0], "Refused");
    EXPECT_FALSE(harness_.stripView.live[0]);
    EXPECT_EQ(harness_.stripView.statusButtons[0], "Running");
    EXPECT_EQ(harness_.stripView.frameCounts[0], "  1234");
    // Not opened, it is never current: its texts grow older at every poll tick.
    harness_.clock.advance(std::chrono::seconds(2));
    harness_.supervisor.onTimer(kStatusPollTimerId);
    EXPECT_FALSE(harness_.stripView.live[0]);
    EXPECT_EQ(harness_.stripView.stateAges[0], "Stale 2.0 s");
}

TEST_F(UnitSupervisorTest, BrokenConnectionShowsLostStaleAndKeepsTheLastFrame) {
    net_.attach(harness_.context, 2, 0, 80.0f);
    harness_.supervisor.StatusPoll();
    // Breaks the connection while the fake is handling the second poll's GetStatus, so the loss is
    // met in the middle of an exchange. The first poll has already put frame 80 on the strip.
    net_.responder = [&](int unit, const CommandFrame& request) -> std::optional<CommandFrame> {
        if (unit == 2 && request.minor == 1) {
            net_.unit(2).broken = true;
        }
        return std::nullopt;
    };
    harness_.supervisor.StatusPoll();
    // The loss the write found is told once the event loop is back.
    harness_.clock.advance(std::chrono::milliseconds(0));
    // No countdown follows "Lost": the unit was attached directly and not opened at a destination,
    // so there is nowhere to reconnect to.
    EXPECT_EQ(harness_.stripView.connectButtons[2], "Lost");
    EXPECT_EQ(harness_.stripView.looks[2], UnitLook::Fault);
    EXPECT_FALSE(harness_.stripView.live[2]);
    EXPECT_FLOAT_EQ(harness_.context.unitTable.units[2].framePosition, 80.0f);
    EXPECT_EQ(harness_.stripView.frameCounts[2], "    80");
    EXPECT_FALSE(harness_.context.link(2).isUp());
}

TEST_F(UnitSupervisorTest, StopKeyCancelsSteppingFirstThenStopsEachConnectedUnit) {
    std::vector<std::string> order;
    // The canceller notes how many requests had been sent when it was called. "cancel with 0"
    // proves that it ran before the first Stop, so stepping cannot send another move after the
    // Stops.
    harness_.supervisor.SetStepCanceller(
        [&] { order.push_back("cancel with " + std::to_string(net_.sent.size())); });
    net_.attach(harness_.context, 6, 7);
    net_.attach(harness_.context, 0, 40);
    harness_.supervisor.StopKeyPressed("Esc");
    EXPECT_THAT(order, ElementsAre("cancel with 0"));
    // The units were attached as 6 and then 0, but the Stops go out by index, to a running unit
    // and a browsing one alike.
    EXPECT_THAT(net_.log(), ElementsAre("0:Stop", "6:Stop"));
}

TEST_F(UnitSupervisorTest, StopGoesOutAtOnceBehindASlowRequestAndIsPairedInOrder) {
    net_.attach(harness_.context, 0, 7, 10.0f);
    net_.attach(harness_.context, 1, 7, 20.0f);
    net_.unit(0).holdReplies = true;
    harness_.supervisor.StatusPoll();
    harness_.supervisor.StopEverything();
    // Unit 1 is not held up by the slow unit 0; unit 0 has its Stop behind the GetStatus.
    EXPECT_THAT(net_.log(true),
                ElementsAre("0:GetStatus", "1:GetStatus", "1:GetFrame", "0:Stop", "1:Stop"));
    // Lets out one reply, the one to GetStatus. The strip turning to "Running" shows that it was
    // matched to that request and not to the Stop queued behind it, and the poll then sends its
    // GetFrame after the Stop.
    net_.releaseReplies(0, 1);
    EXPECT_EQ(harness_.stripView.statusButtons[0], "Running");
    EXPECT_EQ(harness_.context.link(0).waitingRequests(), 2u);  // Stop, then the GetFrame behind it
    // Without a count, all replies held at that moment are let out, here those to the Stop and the
    // GetFrame, which empties the queue.
    net_.releaseReplies(0);
    EXPECT_EQ(harness_.context.link(0).waitingRequests(), 0u);
    EXPECT_THAT(harness_.reporter.boxes, IsEmpty());
}

TEST_F(UnitSupervisorTest, SpeedKeysStepByTenClampAndSendTheFraction) {
    // A step is ten points, held between 0 and 100, and the unit is sent the percentage divided by
    // 100: 70 up is 80, sent as 0.8, and 5 down is -5, held to 0. At either end the speed does not
    // change but is still sent.
    const struct {
        std::int16_t before;
        int direction;
        std::int16_t after;
        const char* sent;
    } cases[] = {
        {50, +1, 60, "1:SetSpeed(0.6)"}, {100, +1, 100, "1:SetSpeed(1)"},
        {0, -1, 0, "1:SetSpeed(0)"},     {5, -1, 0, "1:SetSpeed(0)"},
        {70, +1, 80, "1:SetSpeed(0.8)"},
    };
    net_.attach(harness_.context, 1);
    for (const auto& c : cases) {
        net_.sent.clear();
        harness_.context.speedPercent = c.before;
        harness_.supervisor.StepSpeed(c.direction);
        EXPECT_EQ(harness_.context.speedPercent, c.after);
        EXPECT_THAT(net_.log(), ElementsAre(c.sent));
    }
}

TEST_F(UnitSupervisorTest, DisconnectTakesTheLinkDownAndKeepsTheLastTextsAsStale) {
    net_.attach(harness_.context, 3, 5, 42.0f);
    // The poll fills the strip with "Going To" and "    42" first, so there are texts for the
    // disconnect to keep and mark as stale.
    harness_.supervisor.StatusPoll();
    harness_.supervisor.DisconnectUnit(3);
    harness_.supervisor.DisconnectUnit(7);  // never connected: still marked disconnected
    EXPECT_FALSE(harness_.context.link(3).isUp());
    EXPECT_EQ(harness_.context.unitTable.units[3].connected, 0);
    EXPECT_EQ(harness_.stripView.connectButtons[3], "Disconnected");
    EXPECT_EQ(harness_.stripView.connectButtons[7], "Disconnected");
    EXPECT_EQ(harness_.stripView.statusButtons[3], "Going To");
    EXPECT_EQ(harness_.stripView.frameCounts[3], "    42");
    EXPECT_FALSE(harness_.stripView.live[3]);
}

// The operator's name of the unit wins over the host it was reached at.
TEST_F(UnitSupervisorTest, MarkUnitConnectedShowsTheUnitsNameTheHostOrConnected) {
    harness_.context.unitTable.units[2].label = "Crane A";
    harness_.supervisor.MarkUnitConnected(0, "rig-a");
    harness_.supervisor.MarkUnitConnected(1, "");
    harness_.supervisor.MarkUnitConnected(2, "localhost");
    EXPECT_EQ(harness_.stripView.connectButtons[0], "rig-a");
    EXPECT_EQ(harness_.stripView.connectButtons[1], "Connected");
    EXPECT_EQ(harness_.stripView.connectButtons[2], "Crane A");
    EXPECT_EQ(harness_.context.unitTable.units[1].connected, 1);
}

// The strip shows every unit's name and switch from the start; a throw of the switch is shown and
// logged once, and the unit's polls go on whatever it says.
TEST_F(UnitSupervisorTest, TheInTakeSwitchIsShownLoggedAndLeavesThePollAlone) {
    UnitTable& table = harness_.context.unitTable;
    table.units[2].label = "Crane A";
    table.units[4].inTake = false;
    harness_.supervisor.Initialise();
    EXPECT_EQ(harness_.stripView.names[2], "Crane A");
    EXPECT_EQ(harness_.stripView.names[3], "");
    EXPECT_TRUE(harness_.stripView.inTake[2]);
    EXPECT_FALSE(harness_.stripView.inTake[4]);

    net_.attach(harness_.context, 2);
    harness_.supervisor.SetInTake(2, false);
    harness_.supervisor.SetInTake(2, false);
    EXPECT_FALSE(harness_.stripView.inTake[2]);
    EXPECT_FALSE(table.units[2].inTake);
    harness_.supervisor.StatusPoll();
    EXPECT_THAT(net_.log(true), Contains("2:GetStatus"));
    harness_.supervisor.SetInTake(2, true);
    harness_.supervisor.SetInTake(4, true);
    EXPECT_THAT(test_support::LogTexts(harness_.context.log),
                ElementsAre("Not Connected", "Tarlo 3 Crane A out of the take", "Tarlo Status 0\n",
                            "Tarlo 3 Crane A in the take", "Tarlo 5 in the take"));
    EXPECT_EQ(harness_.context.log.entries().back().unit, std::nullopt) << "its text names it";
}

TEST_F(UnitSupervisorTest, JogRepeatTickSendsTheHeldSpeedToTheJogTarget) {
    net_.attach(harness_.context, 0);
    net_.attach(harness_.context, 2);
    // The timer, ticket, target and speed are set by hand, as the tick reads them from the context
    // and no control is there to start a jog.
    harness_.mainTimers.start(kJogRepeatTimerId, kJogRepeatPeriodMs);
    harness_.context.jogTicket.emplace(harness_.context.orders);
    harness_.context.jogTarget = kAllUnitsTarget;
    harness_.context.jogSpeed = 0.5f;
    harness_.supervisor.onTimer(kJogRepeatTimerId);
    // The console has no link to unit 9, so this send adds nothing to the network's log and leaves
    // the trace about a broken connection instead. The round to all units left out the units
    // without a connection and raised no trace.
    harness_.context.jogTarget = 9;  // a single unit gets it whether connected or not
    harness_.context.jogSpeed = -1.0f;
    harness_.supervisor.onTimer(kJogRepeatTimerId);
    EXPECT_THAT(net_.log(),
                ElementsAre("0:BrowseSpeed(0.5, param 65535)", "2:BrowseSpeed(0.5, param 65535)"));
    EXPECT_THAT(harness_.reporter.traces, ElementsAre("Connection broken socket -1 Error\n"));
}

TEST_F(UnitSupervisorTest, AJogRoundReachesEveryUnitAtOnceAndIsNotRepeatedWhileOneIsSlow) {
    net_.attach(harness_.context, 0);
    net_.attach(harness_.context, 1);
    net_.unit(0).holdReplies = true;
    harness_.mainTimers.start(kJogRepeatTimerId, kJogRepeatPeriodMs);
    harness_.context.jogTicket.emplace(harness_.context.orders);
    harness_.context.jogTarget = kAllUnitsTarget;
    harness_.context.jogSpeed = 1.0f;
    harness_.supervisor.onTimer(kJogRepeatTimerId);
    // The second tick sends nothing, not even to unit 1, which has already answered: a new round
    // waits until the whole previous one is done, so jog commands do not pile up behind a slow
    // unit.
    harness_.supervisor.onTimer(kJogRepeatTimerId);
    EXPECT_THAT(net_.log(),
                ElementsAre("0:BrowseSpeed(1, param 65535)", "1:BrowseSpeed(1, param 65535)"));
}

TEST_F(UnitSupervisorTest, AStopEndsTheJogRepeat) {
    net_.attach(harness_.context, 0);
    harness_.mainTimers.start(kJogRepeatTimerId, kJogRepeatPeriodMs);
    // The repeat has to end with the stop. If the timer ran on, its next tick would send the held
    // browse speed after the Stop and set the units moving again.
    harness_.supervisor.StopEverything();
    EXPECT_FALSE(harness_.mainTimers.isRunning(kJogRepeatTimerId));
}

// Unit 1 opened by the operator over the fake network, so the console knows where to reach it
// again.
class ReconnectTest : public ::testing::Test {
protected:
    // Open asks the unit for its version and puts the name on the button. The reporter and the
    // sent requests are cleared afterwards, so each test sees just what happened after the first
    // connection.
    ReconnectTest() {
        UnitDestination destination;
        destination.address = 0x0A000005;
        destination.hostName = "rig-a";
        harness_.supervisor.Open(0, destination);
        harness_.reporter.clear();
        net_.sent.clear();
    }

    std::vector<std::string> logTexts() const {
        return test_support::LogTexts(harness_.context.log);
    }
    const std::string& button() const { return harness_.stripView.connectButtons[0]; }

    test_support::FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
};

TEST_F(ReconnectTest, ALostLinkIsRetriedAfterACountdownAndOnlyTheVersionIsAsked) {
    ASSERT_EQ(button(), "rig-a");
    net_.closeByUnit(0);
    EXPECT_EQ(button(), "Lost \u00b7 retry 1 s");
    EXPECT_THAT(logTexts(), ::testing::Contains("Lost: the connection was closed or reset"));

    harness_.clock.advance(std::chrono::seconds(1));

    EXPECT_EQ(button(), "rig-a");
    EXPECT_TRUE(harness_.context.isReachable(0));
    // The GetVersion of the first Open was cleared by the fixture, so this one belongs to the
    // reconnection. Anything sent to restore the unit's former speed or motion would appear here
    // too.
    EXPECT_THAT(net_.log(true), ElementsAre("0:GetVersion"));
    EXPECT_THAT(logTexts(), ::testing::Contains("Reconnected"));
    EXPECT_THAT(harness_.reporter.boxes, IsEmpty());
}

// A unit back on the network that refuses its version check is told in the log, like a failed
// try: a reconnection in the background never raises a box.
TEST_F(ReconnectTest, AVersionCheckFailingOnReconnectionIsToldInTheLogWithoutABox) {
    net_.closeByUnit(0);
    // The key 0, 0 is the code of GetVersion. The error is set after the first Open, which needed
    // a good answer, and its value 5 is the code quoted in the log line.
    net_.unit(0).errors[{0, 0}] = 5;
    harness_.clock.advance(std::chrono::seconds(1));

    EXPECT_THAT(harness_.reporter.boxes, IsEmpty());
    EXPECT_THAT(logTexts(),
                ::testing::Contains("Api Connected but was closed by remote Tarlo code 5"));
}

// A unit that serves one console at a time would refuse the reconnection while the console still
// held the connection it gave up: that one is closed as soon as the event loop is back.
TEST_F(ReconnectTest, ASilentLinkGivenUpIsClosedBeforeTheFirstRetry) {
    net_.unit(0).holdReplies = true;
    harness_.supervisor.StatusPoll();
    // One unanswered poll and five seconds of silence are enough for the link to be given up. The
    // button still counts down to the first retry, so the check below looks at the old connection
    // and not at a new one.
    harness_.clock.advance(std::chrono::seconds(5));
    ASSERT_EQ(button(), "Lost \u00b7 retry 1 s");
    EXPECT_FALSE(net_.holdsConnectionTo(0));
}

// The unit resets the connection the moment its version is asked: the loss comes from inside
// the reconnection, which counts it as a failed try and goes on, and is not itself ended.
TEST_F(ReconnectTest, ALossDuringTheVersionCheckIsAFailedTry) {
    net_.closeByUnit(0);
    // Set after the close, so the retry does connect and then fails on its GetVersion. The next
    // pause is 2 s, the same as after a refused connection.
    net_.unit(0).broken = true;
    harness_.clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(button(), "Lost \u00b7 retry 2 s");
    EXPECT_THAT(logTexts(), ::testing::Not(::testing::Contains("Reconnected")));

    net_.unit(0).broken = false;
    harness_.clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(button(), "rig-a");
    EXPECT_TRUE(harness_.context.isReachable(0));
    EXPECT_THAT(logTexts(), ::testing::Contains("Reconnected"));
}

struct FailedTryCase {
    const char* name;
    // What the unit does at the reconnection's first try.
    void (*fault)(test_support::FakeUnitNetwork& net);
    const char* logged;
};

void PrintTo(const FailedTryCase& row, std::ostream* out) {
    *out << row.name;
}

class ReconnectFailureTest : public ReconnectTest,
                             public ::testing::WithParamInterface<FailedTryCase> {};

// A failed try is logged as what happened to it, about its unit, and only that: the unit was
// lost once, and its next try is counted down.
TEST_P(ReconnectFailureTest, AFailedTryIsLoggedWithWhatHappened) {
    net_.closeByUnit(0);
    net_.connectAttempts.clear();
    GetParam().fault(net_);
    harness_.clock.advance(std::chrono::seconds(1) + kReplyTimeout);

    EXPECT_EQ(net_.connectAttempts.size(), 1u);
    EXPECT_THAT(button(), ::testing::StartsWith("Lost \u00b7 retry"));
    std::vector<std::string> about;
    for (const LogEntry& entry : harness_.context.log.entries()) {
        if (entry.unit == 0 && entry.text != "Connected to Tarlo Api Server 1") {
            about.push_back(entry.text);
        }
    }
    EXPECT_THAT(about, ElementsAre("Lost: the connection was closed or reset", GetParam().logged));
    EXPECT_THAT(harness_.reporter.boxes, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReconnectFailureTest,
    ::testing::Values(
        FailedTryCase{"Refused",
                      [](test_support::FakeUnitNetwork& net) {
                          net.connectError = wsa_error::kConnectionRefused;
                      },
                      "Connection Refused"},
        FailedTryCase{"ResetAtTheVersionRequest",
                      [](test_support::FakeUnitNetwork& net) { net.unit(0).broken = true; },
                      "Reconnection failed: the connection was closed or reset"},
        FailedTryCase{"AnotherCommandEchoed",
                      [](test_support::FakeUnitNetwork& net) {
                          net.responder = [](int, const CommandFrame& request) {
                              CommandFrame reply = request;
                              reply.minor = 9;
                              return std::optional<CommandFrame>(reply);
                          };
                      },
                      "Reconnection failed: a reply that answers no request"},
        FailedTryCase{"AcceptedAndSilent",
                      [](test_support::FakeUnitNetwork& net) { net.unit(0).holdReplies = true; },
                      "Reconnection not answered: the unit accepted the connection but did not "
                      "answer its version request"}),
    [](const ::testing::TestParamInfo<FailedTryCase>& row) { return std::string(row.param.name); });

TEST_F(ReconnectTest, EachFailedTryDoublesThePauseUpToThirtySecondsWithoutABox) {
    net_.connectError = wsa_error::kConnectionRefused;
    net_.closeByUnit(0);
    // Leaves the fixture's own Open out of the count of tries.
    net_.connectAttempts.clear();
    // Tries at 1, 3, 7, 15, 31, 61 and 91 s after the loss.
    const struct {
        int second;
        std::size_t tries;
        const char* button;
    } moments[] = {{1, 1, "Lost \u00b7 retry 2 s"},   {3, 2, "Lost \u00b7 retry 4 s"},
                   {7, 3, "Lost \u00b7 retry 8 s"},   {15, 4, "Lost \u00b7 retry 16 s"},
                   {31, 5, "Lost \u00b7 retry 30 s"}, {61, 6, "Lost \u00b7 retry 30 s"},
                   {62, 6, "Lost \u00b7 retry 29 s"}, {91, 7, "Lost \u00b7 retry 30 s"}};
    int now = 0;
    for (const auto& moment : moments) {
        // The table gives seconds since the loss, so the clock moves by the difference: from 1 to
        // 3 is 2 s.
        harness_.clock.advance(std::chrono::seconds(moment.second - now));
        now = moment.second;
        EXPECT_EQ(net_.connectAttempts.size(), moment.tries) << moment.second;
        EXPECT_EQ(button(), moment.button) << moment.second;
    }
    EXPECT_THAT(harness_.reporter.boxes, IsEmpty());
    EXPECT_THAT(logTexts(), ::testing::Contains("Connection Refused"));
}

TEST_F(ReconnectTest, TheConnectButtonEndsTheRetriesAndDisconnects) {
    net_.closeByUnit(0);
    net_.connectAttempts.clear();
    harness_.supervisor.DisconnectUnit(0);
    // The first retry was due after 1 s, so one that survived the disconnect would have made
    // attempts well within two minutes.
    harness_.clock.advance(std::chrono::minutes(2));
    EXPECT_TRUE(net_.connectAttempts.empty());
    EXPECT_EQ(button(), "Disconnected");
    EXPECT_THAT(logTexts(), ::testing::Contains("Disconnected"));
}

TEST_F(ReconnectTest, WithReconnectTurnedOffALostUnitStaysLost) {
    // Turned off before the loss, so no retry is planned at all and the button reads "Lost"
    // without a countdown.
    harness_.supervisor.SetAutoReconnect(false);
    net_.closeByUnit(0);
    net_.connectAttempts.clear();
    harness_.clock.advance(std::chrono::minutes(2));
    EXPECT_TRUE(net_.connectAttempts.empty());
    EXPECT_EQ(button(), "Lost");
}

TEST_F(ReconnectTest, AStopPressedWhileTheLinkIsDownIsTheFirstCommandAfterTheVersionCheck) {
    harness_.context.unitTable.units[0].runState = run_state::kRunning;
    harness_.wallTime += std::chrono::minutes(3);
    net_.closeByUnit(0);
    harness_.supervisor.StopKeyPressed("Esc key");
    EXPECT_THAT(net_.log(true), IsEmpty());
    EXPECT_THAT(logTexts(),
                ::testing::Contains("Esc key: no unit to send Stop to; kept for Tarlo 1 "
                                    "until it is back"));

    harness_.clock.advance(std::chrono::seconds(1));
    harness_.supervisor.StatusPoll();

    EXPECT_THAT(net_.log(true), ElementsAre("0:GetVersion", "0:Stop", "0:GetStatus", "0:GetFrame"));
    EXPECT_THAT(logTexts(), ::testing::Contains("Stop pressed at " + ClockTime(harness_.wallTime) +
                                                " (Esc key) sent on the new connection"));
    // Once: the next return of the unit sends no stop.
    net_.sent.clear();
    net_.closeByUnit(0);
    harness_.clock.advance(std::chrono::seconds(1));
    EXPECT_THAT(net_.log(true), ElementsAre("0:GetVersion"));
}

TEST_F(ReconnectTest, ADisconnectForgetsTheStopKeptForTheUnit) {
    net_.closeByUnit(0);
    harness_.supervisor.StopEverything("Stop All");
    // A Stop kept for the unit belongs to the connection that was lost. If it outlived the
    // disconnect, the Open below would send "0:Stop" right after GetVersion and halt a unit the
    // operator had just connected anew.
    harness_.supervisor.DisconnectUnit(0);
    UnitDestination destination;
    harness_.supervisor.Open(0, destination);
    EXPECT_THAT(net_.log(true), ElementsAre("0:GetVersion"));
}

TEST_F(ReconnectTest, ASlowLinkIsToldInTheLogAndSoIsItsRecovery) {
    // Makes one poll whose status answer takes the given delay. The GetFrame goes out when that
    // answer is released and is answered by the second release with no time passing, so the delay
    // falls on the status alone. Both releases are needed, or the poll would stay open and the
    // next round would skip the unit.
    const auto pollWithRepliesAfter = [&](std::chrono::milliseconds delay) {
        net_.unit(0).holdReplies = true;
        harness_.supervisor.StatusPoll();
        harness_.clock.advance(delay);
        net_.releaseReplies(0);
        net_.releaseReplies(0);
    };
    // Twenty quick rounds set what is usual for this link; the twenty slow ones are then measured
    // against that, and the last twenty bring it back to normal.
    for (int poll = 0; poll < 20; ++poll) {
        pollWithRepliesAfter(std::chrono::milliseconds(1));
    }
    for (int poll = 0; poll < 20; ++poll) {
        pollWithRepliesAfter(std::chrono::milliseconds(200));
    }
    // At 200 ms the answers are slow but well inside the 1000 ms reply bound, so none counts as
    // late.
    EXPECT_EQ(harness_.stripView.health[0], "link 200 ms, 0 late replies");
    for (int poll = 0; poll < 20; ++poll) {
        pollWithRepliesAfter(std::chrono::milliseconds(1));
    }
    EXPECT_THAT(logTexts(), ::testing::Contains("Link slow: replies in 200 ms, usually 5 ms"));
    EXPECT_THAT(logTexts(), ::testing::Contains("Link back to normal: replies in 1 ms"));
}

TEST_F(ReconnectTest, AStopTellsTheLogWhatItEnded) {
    // A running repeat timer is what makes the stop report "stopped the jog"; without one the line
    // names just the units that were sent Stop.
    harness_.mainTimers.start(kJogRepeatTimerId, kJogRepeatPeriodMs);
    harness_.supervisor.StopKeyPressed("Middle button");
    EXPECT_THAT(logTexts(),
                ::testing::Contains("Middle button: stopped the jog; Stop sent to Tarlo 1"));
}

// The poll's texts between two equal stops are counted into their lines; a stop a second or
// more after the last of its kind is a line of its own at the end, where the operator looks for
// the latest. The same stop pressed again and again within a second is one line, and once it
// stops coming, one line with the count.
TEST_F(ReconnectTest, EveryStopIsALineAtTheEndAndOneAgainAndAgainIsCounted) {
    harness_.supervisor.StopKeyPressed("Esc key");
    for (int pass = 0; pass < 3; ++pass) {
        harness_.clock.advance(StopRuns::kRunQuiet);
        harness_.supervisor.StatusPoll();
        harness_.supervisor.StopKeyPressed("Esc key");
    }
    const std::deque<LogEntry>& entries = harness_.context.log.entries();
    const auto stopLines = [&] {
        return std::count_if(entries.begin(), entries.end(), [](const LogEntry& entry) {
            return entry.text == "Esc key: Stop sent to Tarlo 1";
        });
    };
    EXPECT_EQ(entries.back().text, "Esc key: Stop sent to Tarlo 1");
    EXPECT_EQ(entries.back().repeats, 1);
    EXPECT_EQ(stopLines(), 4);

    for (int press = 0; press < 1499; ++press) {
        harness_.clock.advance(std::chrono::milliseconds(2));
        harness_.supervisor.StopKeyPressed("Esc key");
    }
    EXPECT_EQ(stopLines(), 4);
    harness_.clock.advance(StopRuns::kRunQuiet);
    EXPECT_EQ(entries.back().text, "Esc key x1,500 in 3 s");
}

}  // namespace
}  // namespace orvanta

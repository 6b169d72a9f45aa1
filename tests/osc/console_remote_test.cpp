// Show control against the console's own operations: OSC over real UDP on loopback into
// ConsoleRemote, whose commands reach units of the fake network through the Control page, the
// step run and the stop path, with RemoteFeeds telling subscribers and peer consoles.

#include "remote/console_remote.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "osc/osc_remote.h"
#include "pages/step/step_page.h"
#include "remote/remote_feeds.h"
#include "tests/osc/osc_test_client.h"
#include "tests/support/console_harness.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/log_texts.h"

namespace orvanta {
namespace {

using test_support::FakeUnitNetwork;
using test_support::LogTexts;
using test_support::OscTestClient;
using test_support::RunEventsUntil;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Reply = OscTestClient::Reply;
using Received = OscTestClient::Received;

constexpr std::int16_t kIdle = 0;
constexpr std::int16_t kGotoReady = run_state::kGotoReady;
constexpr std::int16_t kShootReady = run_state::kShootReady;
constexpr std::int16_t kRunning = run_state::kRunning;

// One console over a fake unit network, listening for OSC on a port of its own.
struct RemoteRig {
    explicit RemoteRig(const OscSettings& settings = {})
        : osc(settings, console, harness.clock, kAnyFree) {
        EXPECT_TRUE(osc.listening());
    }

    // Units 0..n-1 connected, polled in the given run states, each at frame 10 * (unit + 1).
    void place(const std::vector<std::int16_t>& states) {
        for (std::size_t unit = 0; unit < states.size(); ++unit) {
            const int index = static_cast<int>(unit);
            network.attach(harness.context, index, states[unit],
                           10.0f * static_cast<float>(index + 1));
            network.unit(index).runState = states[unit];
            network.unit(index).frame = 10.0f * static_cast<float>(index + 1);
        }
    }
    void poll() { harness.supervisor.onTimer(kStatusPollTimerId); }
    std::vector<std::string> log() const { return LogTexts(harness.context.log); }

    static constexpr OscRemote::Port kAnyFree = OscRemote::Port::AnyFree;
    FakeUnitNetwork network;
    test_support::ConsoleHarness harness{network};
    test_support::ManualTimerService stepTimers;
    ControlPage control{harness.context, harness.supervisor};
    StepPage stepPage{harness.context, harness.supervisor, stepTimers};
    CuePlayer cues{harness.context, harness.supervisor};
    ConsoleRemote console{harness.context, harness.supervisor, control, stepPage.sequencer(), cues};
    OscRemote osc;
    RemoteFeeds feeds{harness.context, harness.supervisor, osc, &cues};
};

OscSettings Allowing(const std::string& allow) {
    OscSettings settings;
    settings.allow = allow;
    return settings;
}

OscSettings StopPeers(int port) {
    OscSettings settings;
    settings.stopPeers = "127.0.0.1:" + std::to_string(port);
    return settings;
}

class ConsoleRemoteTest : public ::testing::Test {
protected:
    // The client's address confirmed: answers to it are not bounded by its messages' sizes.
    ConsoleRemoteTest() { EXPECT_TRUE(client_.confirm(rig_.osc.port())); }

    Reply ask(const std::string& address, const OscMessage& message = OscMessage()) {
        return client_.ask(rig_.osc.port(), address, message);
    }
    std::string from() const { return "127.0.0.1:" + std::to_string(client_.port()); }
    // `text` with "{from}" replaced by the client's address.
    std::string withSender(std::string text) const {
        if (const std::size_t at = text.find("{from}"); at != std::string::npos) {
            text.replace(at, 6, from());
        }
        return text;
    }

    OscTestClient client_;
    RemoteRig rig_;
};

struct AddressCase {
    const char* address;
    std::vector<std::int16_t> units;  // the connected units' run states
    Reply reply;
    std::vector<std::string> sent;  // what the units were sent, as the fake network logs it
    std::optional<float> frame = std::nullopt;
};

// Each address, armed, against units in the states that let it through and that refuse it: the
// same texts, refusals and commands as the buttons.
TEST_F(ConsoleRemoteTest, EachAddressTakesTheConsolesOwnOperation) {
    const AddressCase cases[] = {
        {"/orvanta/all/forward_run",
         {kIdle, kIdle},
         {true, "Forward Run sent to All "},
         {"0:ForwardRun", "1:ForwardRun"}},
        {"/orvanta/all/forward_run",
         {kIdle, kRunning},
         {false, "Forward Run All refused: 1/2 ready - Tarlo 2 Running"},
         {}},
        {"/orvanta/all/backward_run",
         {kIdle},
         {true, "Backward Run sent to All "},
         {"0:BackwardRun"}},
        {"/orvanta/all/goto_frame",
         {kIdle, kIdle},
         {true, "All Goto Frame 250"},
         {"0:GotoFrame(250)", "1:GotoFrame(250)"},
         250.0f},
        {"/orvanta/all/goto_frame",
         {kIdle},
         {true, "All Goto Frame -1180591620717411303424"},
         {"0:GotoFrame(-1.18059e+21)"},
         -0x1p70f},
        {"/orvanta/unit/1/goto_frame",
         {kIdle},
         {true, "Goto Frame 0 sent to 1 "},
         {"0:GotoFrame(-0.75)"},
         -0.75f},
        {"/orvanta/all/goto",
         {kGotoReady, kIdle},
         {true, "Goto sent to the units in Goto Ready"},
         {"0:Goto"}},
        {"/orvanta/all/shoot",
         {kShootReady, kShootReady},
         {true, "Shoot sent to All "},
         {"0:Shoot", "1:Shoot"}},
        {"/orvanta/all/shoot",
         {kShootReady, kIdle, kIdle},
         {false, "Shoot All refused: 1/3 ready - Tarlo 2 HHB State, Tarlo 3 HHB State"},
         {}},
        {"/orvanta/unit/2/forward_run",
         {kIdle, kIdle},
         {true, "Forward Run sent to 2 "},
         {"1:ForwardRun"}},
        {"/orvanta/unit/1/backward_run",
         {kRunning},
         {false, "Backward Run unit 1 refused: Tarlo Unit 1 is not ready to Run"},
         {}},
        {"/orvanta/unit/2/goto_frame",
         {kIdle, kIdle},
         {true, "Goto Frame 12 sent to 2 "},
         {"1:GotoFrame(12)"},
         12.0f},
        {"/orvanta/unit/1/goto",
         {kIdle},
         {false, "Goto unit 1 refused: Tarlo Unit 1 is not ready to Go To"},
         {}},
        {"/orvanta/unit/1/shoot", {kShootReady}, {true, "Shoot sent to 1 "}, {"0:Shoot"}},
        {"/orvanta/unit/4/shoot",
         {kIdle},
         {false, "Shoot unit 4 refused: Tarlo Unit 4 is not ready to Shoot"},
         {}},
        {"/orvanta/all/stop",
         {kRunning, kIdle},
         {true, "Stop All (OSC from {from}): Stop sent to Tarlo 1, 2"},
         {"0:Stop", "1:Stop"}},
        {"/orvanta/unit/2/stop",
         {kRunning, kRunning},
         {true, "Stop Tarlo 2 (OSC from {from}): Stop sent to Tarlo 2"},
         {"1:Stop"}},
        {"/orvanta/unit/5/stop",
         {kRunning},
         {false, "Stop Tarlo 5 (OSC from {from}): no unit to send Stop to"},
         {}},
        {"/orvanta/stop",
         {kRunning, kRunning},
         {true, "Stop (OSC /orvanta/stop from 127.0.0.1): Stop sent to Tarlo 1, 2"},
         {"0:Stop", "1:Stop"}},
        {"/orvanta/step/execute",
         {kIdle},
         {false, "Execute refused: Please upload move data first"},
         {}},
        {"/orvanta/step/forward_step",
         {kIdle},
         {false, "Forward Step refused: Invalid Step State 0"},
         {}},
        {"/orvanta/step/resume", {kIdle}, {false, "Resume refused: no stopped run to resume"}, {}},
        {"/orvanta/step/stop",
         {kRunning},
         {true, "Step Stop (OSC from {from}): Stop sent to Tarlo 1"},
         {"0:Stop"}},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.address);
        RemoteRig rig;
        ASSERT_TRUE(client_.confirm(rig.osc.port()));
        rig.console.setRemoteMotionArmed(true);
        rig.place(c.units);
        OscMessage message;
        if (c.frame) {
            message.add(*c.frame);
        }
        const Reply reply = client_.ask(rig.osc.port(), c.address, message);
        EXPECT_EQ(reply.text, withSender(c.reply.text));
        EXPECT_EQ(reply.done, c.reply.done);
        EXPECT_THAT(rig.network.log(), ElementsAreArray(c.sent));
    }
}

// Unit 2 is out of the take and in a state that would refuse the command: the remote All commands
// pass it by, and every stop reaches it.
TEST_F(ConsoleRemoteTest, RemoteAllCommandsActOnTheUnitsInTheTake) {
    const AddressCase cases[] = {
        {"/orvanta/all/forward_run",
         {kIdle, kRunning},
         {true, "Forward Run sent to All "},
         {"0:ForwardRun"}},
        {"/orvanta/all/shoot", {kShootReady, kIdle}, {true, "Shoot sent to All "}, {"0:Shoot"}},
        {"/orvanta/all/goto",
         {kGotoReady, kGotoReady},
         {true, "Goto sent to the units in Goto Ready"},
         {"0:Goto"}},
        {"/orvanta/all/stop",
         {kIdle, kRunning},
         {true, "Stop All (OSC from {from}): Stop sent to Tarlo 1, 2"},
         {"0:Stop", "1:Stop"}},
        {"/orvanta/stop",
         {kIdle, kRunning},
         {true, "Stop (OSC /orvanta/stop from 127.0.0.1): Stop sent to Tarlo 1, 2"},
         {"0:Stop", "1:Stop"}},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.address);
        RemoteRig rig;
        ASSERT_TRUE(client_.confirm(rig.osc.port()));
        rig.console.setRemoteMotionArmed(true);
        rig.place(c.units);
        rig.harness.supervisor.SetInTake(1, false);
        const Reply reply = client_.ask(rig.osc.port(), c.address, OscMessage());
        EXPECT_EQ(reply.text, withSender(c.reply.text));
        EXPECT_EQ(reply.done, c.reply.done);
        EXPECT_THAT(rig.network.log(), ElementsAreArray(c.sent));
    }
}

// A cue's Load over OSC is the Cues page's: each unit its own target, the Load's words as the
// answer, the cue's state to the subscribers; a cue the list lacks is refused by its number.
TEST_F(ConsoleRemoteTest, ACueIsLoadedByItsNumberAndItsStateGoesToSubscribers) {
    rig_.place({kIdle, kIdle});
    Cue cue;
    cue.number = *CueNumber::Parse("2.5");
    cue.name = "Crane up";
    cue.targets = {100.0f, 200.0f};
    rig_.cues.list().assign({cue});
    rig_.console.setRemoteMotionArmed(true);
    ASSERT_TRUE(ask("/orvanta/subscribe").done);

    EXPECT_EQ(ask("/orvanta/cue/load", OscMessage().add(2.5f)),
              (Reply{true, "Cue 2.5 'Crane up' loaded: 2/2 Goto Ready, longest 0.5 s (unit 1)"}));
    EXPECT_THAT(rig_.network.log(), ElementsAre("0:GotoFrame(100)", "1:GotoFrame(200)",
                                                "0:GetGotoTime", "1:GetGotoTime"));
    Received state;
    ASSERT_TRUE(client_.waitFor("/orvanta/cue/state", state));
    EXPECT_THAT(state.arguments,
                ElementsAre(OscTestClient::Argument("2.5"), OscTestClient::Argument("Crane up"),
                            OscTestClient::Argument("loading"), OscTestClient::Argument(0.0f)));
    EXPECT_EQ(ask("/orvanta/cue/go", OscMessage().add(7)), (Reply{false, "No cue 7"}));
}

TEST_F(ConsoleRemoteTest, TheLogNamesWhereACommandOrAStopCameFrom) {
    rig_.console.setRemoteMotionArmed(true);
    rig_.place({kShootReady});
    ask("/orvanta/all/shoot");
    ask("/orvanta/stop");
    EXPECT_THAT(rig_.log(), Contains("OSC from " + from() + ": Shoot All"));
    EXPECT_THAT(rig_.log(),
                Contains("Stop (OSC /orvanta/stop from 127.0.0.1): Stop sent to Tarlo 1"));
}

TEST_F(ConsoleRemoteTest, UnarmedMotionIsRefusedAndNeverSentWhileStopsStillAct) {
    rig_.place({kShootReady, kIdle});
    const std::pair<const char*, const char*> motions[] = {
        {"/orvanta/all/shoot", "Shoot All"},
        {"/orvanta/all/forward_run", "Forward Run All"},
        {"/orvanta/unit/2/backward_run", "Backward Run Tarlo 2"},
        {"/orvanta/all/goto", "Goto All"},
        {"/orvanta/step/execute", "Step Execute"},
    };
    for (const auto& [address, name] : motions) {
        EXPECT_EQ(ask(address),
                  (Reply{false, "Remote motion is not armed: " + std::string(name) + " refused"}));
    }
    EXPECT_THAT(rig_.network.log(), IsEmpty());
    EXPECT_TRUE(ask("/orvanta/unit/1/stop").done);
    EXPECT_THAT(rig_.network.log(), ElementsAre("0:Stop"));
}

TEST_F(ConsoleRemoteTest, ArmingLetsMotionThroughAndEachFlipIsLogged) {
    rig_.place({kShootReady});
    rig_.console.setRemoteMotionArmed(true);
    EXPECT_EQ(ask("/orvanta/unit/1/shoot"), (Reply{true, "Shoot sent to 1 "}));
    rig_.console.setRemoteMotionArmed(true);
    rig_.console.setRemoteMotionArmed(false);
    EXPECT_FALSE(ask("/orvanta/unit/1/shoot").done);
    EXPECT_THAT(rig_.network.log(), ElementsAre("0:Shoot"));
    std::vector<std::string> flips;
    for (const std::string& line : rig_.log()) {
        if (line.starts_with("Remote motion")) {
            flips.push_back(line);
        }
    }
    EXPECT_THAT(flips, ElementsAre("Remote motion armed", "Remote motion disarmed"));
}

// A command whose units have not answered when a stop comes is ended by the stop, and the
// sender still hears what became of it.
TEST_F(ConsoleRemoteTest, ACommandAStopEndsIsAnsweredAsEnded) {
    rig_.console.setRemoteMotionArmed(true);
    rig_.place({kShootReady});
    rig_.network.unit(0).holdReplies = true;
    client_.send(rig_.osc.port(), "/orvanta/all/shoot");
    ASSERT_TRUE(RunEventsUntil([&] { return rig_.network.heldReplies(0) == 1; }));
    rig_.harness.supervisor.StopKeyPressed("Esc key");
    EXPECT_EQ(client_.replyTo("/orvanta/all/shoot"),
              (Reply{false, "Shoot All ended before the units answered"}));
}

// A unit that gives no answer within the reply bound may not have taken the command: the
// sender hears that it is not done, and which unit did not answer.
TEST_F(ConsoleRemoteTest, ACommandAUnitDoesNotAnswerInTimeIsNotDone) {
    rig_.console.setRemoteMotionArmed(true);
    rig_.place({kIdle, kIdle});
    rig_.network.unit(1).holdReplies = true;
    client_.send(rig_.osc.port(), "/orvanta/all/forward_run");
    ASSERT_TRUE(RunEventsUntil([&] { return rig_.network.heldReplies(1) == 1; }));
    rig_.harness.clock.advance(kReplyTimeout);
    EXPECT_EQ(client_.replyTo("/orvanta/all/forward_run"),
              (Reply{false, "Forward Run sent to All - no answer in time: Tarlo 2"}));
}

// A remote command raises no box on a screen nobody at the remote is looking at: its refusals are
// lines of the log and alarms, and the sender hears at once, with every box the console holds
// open still open.
TEST_F(ConsoleRemoteTest, ARemoteCommandsRefusalsRaiseNoBoxAndItsAnswerComesAtOnce) {
    const struct Case {
        const char* address;
        Reply reply;
        std::string logged;
    } cases[] = {
        {"/orvanta/all/shoot",
         {false, "Shoot All refused by Tarlo 2 - Illegal run state; taken by Tarlo 1"},
         "Shoot All stopped: Tarlo 2 refused - Illegal run state: Stop sent to Tarlo 1, 2"},
        {"/orvanta/step/execute",
         {false, "Execute refused: Please upload move data first"},
         "Please upload move data first"},
    };
    rig_.console.setRemoteMotionArmed(true);
    rig_.place({kShootReady, kShootReady});
    rig_.network.unit(1).errors[{1, 1}] = 3;
    rig_.harness.reporter.holdBoxes = true;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(ask(row.address), row.reply);
        EXPECT_THAT(rig_.log(), Contains(row.logged));
    }
    EXPECT_THAT(rig_.log(), Contains("Function 1 1 Illegal run state\n"));
    EXPECT_THAT(rig_.harness.reporter.boxes, IsEmpty());
}

// A unit's refusal of what was sent to it is answered as a refusal, never as sent; the status
// line shows the acknowledgement beside the refusal, as for the button.
TEST_F(ConsoleRemoteTest, AUnitsRefusalIsAnsweredAsARefusalNeverAsSent) {
    rig_.console.setRemoteMotionArmed(true);
    rig_.place({kIdle, kIdle});
    rig_.network.unit(1).errors[{2, 0}] = 3;
    EXPECT_EQ(ask("/orvanta/unit/2/goto_frame", OscMessage().add(14.0f)),
              (Reply{false, "Goto Frame unit 2 refused by Tarlo 2 - Illegal run state"}));
    EXPECT_EQ(rig_.harness.reporter.lastStatus(), "Goto Frame 14 sent to 2 ");
    EXPECT_EQ(ask("/orvanta/unit/1/goto_frame", OscMessage().add(14.0f)),
              (Reply{true, "Goto Frame 14 sent to 1 "}));
    rig_.place({kIdle, kIdle, kIdle});
    rig_.network.unit(0).errors[{2, 0}] = 3;
    rig_.network.unit(2).errors[{2, 0}] = 1;
    EXPECT_EQ(ask("/orvanta/all/goto_frame", OscMessage().add(14.0f)),
              (Reply{false,
                     "Goto Frame refused by Tarlo 1, 2 - Illegal run state; Tarlo 3 - "
                     "Bad Major"}));
}

TEST_F(ConsoleRemoteTest, StatusTellsEachConnectedUnitAsTheStripShowsIt) {
    using Argument = OscTestClient::Argument;
    rig_.place({kShootReady, kIdle});
    rig_.harness.context.unitTable.units[0].label = "Crane A";
    rig_.harness.supervisor.SetInTake(1, false);
    rig_.network.closeByUnit(1);
    ASSERT_TRUE(ask("/orvanta/status").done);
    std::vector<Received> statuses = client_.takeAll();
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].address, "/orvanta/unit/1/status");
    EXPECT_THAT(statuses[0].arguments,
                ElementsAre(Argument(std::string("Shoot Ready")), Argument(4), Argument(10.0f),
                            Argument(1), Argument(std::string("Crane A")), Argument(1)));
    EXPECT_EQ(statuses[1].address, "/orvanta/unit/2/status");
    EXPECT_THAT(statuses[1].arguments,
                ElementsAre(Argument(std::string("HHB State")), Argument(0), Argument(20.0f),
                            Argument(0), Argument(std::string()), Argument(0)))
        << "its link is down, and it is out of the take";

    EXPECT_EQ(ask("/orvanta/unit/7/status"), (Reply{true, "Tarlo 7 reported"}));
    statuses = client_.takeAll();
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].arguments.front(), OscTestClient::Argument(std::string("Not Connected")));
}

// How the fake units answer: inside the console's write, or on a later turn of the event loop,
// some time after it, as over a network.
struct ReplyTiming {
    const char* name;
    std::optional<std::chrono::milliseconds> delay;
};

void PrintTo(const ReplyTiming& timing, std::ostream* out) {
    *out << timing.name;
}

class RemoteFeedsTest : public ConsoleRemoteTest,
                        public ::testing::WithParamInterface<ReplyTiming> {
protected:
    RemoteFeedsTest() {
        if (GetParam().delay) {
            rig_.network.answerOnLaterTurn(rig_.harness.clock, *GetParam().delay);
        }
    }
    // A status poll pass, with the time its replies take.
    void pollAndAnswer() {
        rig_.poll();
        rig_.harness.clock.advance(2 * GetParam().delay.value_or(std::chrono::milliseconds(0)));
    }
};

// After each poll a subscriber hears what changed, and an alarm for every lost unit, refusal,
// stop and alarm of show control's own.
TEST_P(RemoteFeedsTest, SubscribersFollowThePollsAndHearEveryAlarm) {
    rig_.place({kIdle, kIdle});
    ASSERT_TRUE(ask("/orvanta/subscribe").done);
    pollAndAnswer();
    Received message;
    ASSERT_TRUE(client_.waitFor("/orvanta/unit/2/frame", message));
    EXPECT_THAT(message.arguments, ElementsAre(OscTestClient::Argument(20.0f)));
    client_.takeAll();

    rig_.network.unit(0).frame = 55.0f;
    pollAndAnswer();
    ASSERT_TRUE(client_.waitFor("/orvanta/unit/1/frame", message));
    EXPECT_THAT(message.arguments, ElementsAre(OscTestClient::Argument(55.0f)));
    EXPECT_THAT(client_.takeAll(), IsEmpty()) << "only what changed";

    const struct {
        std::function<void()> cause;
        std::string alarm;
    } alarms[] = {
        {[&] { rig_.control.ShootAll(); },
         "Shoot All refused: 0/2 ready - Tarlo 1 HHB State, Tarlo 2 HHB State"},
        {[&] { rig_.harness.supervisor.StopKeyPressed("Esc key"); },
         "Esc key: Stop sent to Tarlo 1, 2"},
        {[&] {
             rig_.network.closeByUnit(1);
             pollAndAnswer();
         },
         "Tarlo 2 lost"},
        {[&] { rig_.console.alarm("Stop not confirmed by peer 192.168.1.20:9000"); },
         "Stop not confirmed by peer 192.168.1.20:9000"},
    };
    for (const auto& [cause, text] : alarms) {
        SCOPED_TRACE(text);
        cause();
        ASSERT_TRUE(client_.waitFor("/orvanta/alarm", message));
        EXPECT_THAT(message.arguments, ElementsAre(OscTestClient::Argument(text)));
        client_.takeAll();
    }
}

INSTANTIATE_TEST_SUITE_P(
    ReplyTimings, RemoteFeedsTest,
    ::testing::Values(ReplyTiming{"InsideTheWrite", std::nullopt},
                      ReplyTiming{"OnALaterTurn", std::chrono::milliseconds(300)}),
    [](const ::testing::TestParamInfo<ReplyTiming>& timing) { return timing.param.name; });

// A unit's new state and frame reach subscribers as the poll's replies bring them, never
// before: here each reply comes 300 ms after its request.
TEST_F(ConsoleRemoteTest, SubscribersHearAPollsNewsAsItsRepliesComeAndNotBefore) {
    using std::chrono::milliseconds;
    rig_.network.answerOnLaterTurn(rig_.harness.clock, milliseconds(300));
    rig_.place({kIdle});
    ASSERT_TRUE(ask("/orvanta/subscribe").done);
    rig_.poll();
    rig_.harness.clock.advance(milliseconds(600));
    client_.takeAll();
    rig_.network.unit(0).runState = kRunning;
    rig_.network.unit(0).frame = 12.0f;
    rig_.poll();
    rig_.harness.clock.advance(milliseconds(299));
    EXPECT_THAT(client_.takeAll(), IsEmpty()) << "before the unit answered";
    rig_.harness.clock.advance(milliseconds(1));
    Received message;
    ASSERT_TRUE(client_.waitFor("/orvanta/unit/1/state", message));
    EXPECT_THAT(message.arguments, ElementsAre(OscTestClient::Argument(std::string("Running")),
                                               OscTestClient::Argument(kRunning)));
    EXPECT_THAT(client_.takeAll(), IsEmpty()) << "the frame is still to come";
    rig_.harness.clock.advance(milliseconds(300));
    ASSERT_TRUE(client_.waitFor("/orvanta/unit/1/frame", message));
    EXPECT_THAT(message.arguments, ElementsAre(OscTestClient::Argument(12.0f)));
}

TEST(ConsoleRemoteAllowList, ASenderNotAllowedMovesNothingAndStopsNothing) {
    RemoteRig rig(Allowing("10.0.0.5"));
    rig.place({kRunning});
    OscTestClient client;
    client.send(rig.osc.port(), "/orvanta/stop");
    EXPECT_TRUE(RunEventsUntil([&] {
        const std::vector<std::string> log = rig.log();
        return std::ranges::any_of(log, [](const std::string& line) {
            return line.find("not in OscAllow") != std::string::npos;
        });
    }));
    EXPECT_THAT(rig.network.log(), IsEmpty());
    EXPECT_THAT(client.takeAll(), IsEmpty());
}

// Two consoles: every stop of everything pressed on the first, whatever pressed it, stops the
// second, whose log says where it came from; the second obeys it without forwarding it on, but
// forwards its own stops.
TEST(ConsoleRemotePeers, AStopPressedOnOneConsoleStopsThePeerAndGoesNoFurther) {
    OscTestClient beyond;
    RemoteRig second(StopPeers(beyond.port()));
    RemoteRig first(StopPeers(second.osc.port()));
    first.place({kRunning});
    second.place({kRunning, kRunning});
    const std::string firstAddress = "127.0.0.1:" + std::to_string(first.osc.port());

    const std::vector<std::function<void()>> presses = {
        [&] { first.harness.supervisor.StopKeyPressed("Esc key"); },
        [&] { first.control.AllStop(); },
        [&] { first.harness.supervisor.StopEverything("Quit on signal 15"); },
    };
    for (std::size_t i = 0; i < presses.size(); ++i) {
        SCOPED_TRACE(i);
        second.network.sent.clear();
        presses[i]();
        ASSERT_TRUE(RunEventsUntil([&] { return second.network.log().size() == 2; }));
        EXPECT_THAT(second.network.log(), ElementsAre("0:Stop", "1:Stop"));
        EXPECT_THAT(second.log(),
                    Contains("Stop forwarded from " + firstAddress + ": Stop sent to Tarlo 1, 2"));
    }
    first.control.StopUnit(0);
    second.harness.supervisor.StopKeyPressed("Esc key");
    Received forwarded;
    ASSERT_TRUE(beyond.waitFor("/orvanta/stop", forwarded));
    EXPECT_THAT(forwarded.arguments,
                ElementsAre(OscTestClient::Argument(std::string("forwarded"))));
    EXPECT_THAT(beyond.takeAll(), IsEmpty()) << "only the second console's own stop went on";
    EXPECT_EQ(second.network.log().size(), 2u + 2u) << "a stop of one unit is not forwarded";
}

// A flood of one stop over UDP while the units have not answered their Stops: each unit is
// written one Stop, which every press joins; every stop is answered at once from what the
// stop did; a peer console is forwarded one stop; the log has the stop's line, and its count
// once the flood is over.
TEST(ConsoleRemoteFlood, AStopFloodJoinsTheStopsInFlightAndEveryStopIsAnswered) {
    OscTestClient peer;
    RemoteRig rig(StopPeers(peer.port()));
    rig.place({kRunning, kRunning});
    rig.network.unit(0).holdReplies = true;
    rig.network.unit(1).holdReplies = true;
    const std::string stop = "Stop (OSC /orvanta/stop from 127.0.0.1)";
    const std::string line = stop + ": Stop sent to Tarlo 1, 2";
    OscTestClient desk;
    // A confirmed desk is answered whole.
    ASSERT_TRUE(desk.confirm(rig.osc.port()));
    constexpr int kBatches = 4;
    constexpr int kStopsPerBatch = 100;
    std::vector<Received> replies;
    for (int batch = 0; batch < kBatches; ++batch) {
        for (int press = 0; press < kStopsPerBatch; ++press) {
            desk.send(rig.osc.port(), "/orvanta/stop");
        }
        ASSERT_TRUE(RunEventsUntil([&] {
            for (Received& reply : desk.takeAll()) {
                replies.push_back(std::move(reply));
            }
            return replies.size() == static_cast<std::size_t>((batch + 1) * kStopsPerBatch);
        }));
    }
    for (const Received& reply : replies) {
        ASSERT_THAT(reply.arguments,
                    ElementsAre(OscTestClient::Argument(std::string("/orvanta/stop")),
                                OscTestClient::Argument(1), OscTestClient::Argument(line)));
    }
    EXPECT_THAT(rig.network.log(), ElementsAre("0:Stop", "1:Stop"));
    Received forwarded;
    ASSERT_TRUE(peer.waitFor("/orvanta/stop", forwarded));
    EXPECT_THAT(peer.takeAll(), IsEmpty()) << "one stop forwarded for the one delivery";

    rig.network.releaseReplies(0);
    rig.network.releaseReplies(1);
    rig.harness.clock.advance(StopRuns::kRunQuiet);
    const std::vector<std::string> log = rig.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), line), 1);
    EXPECT_THAT(log, Contains(stop + " x400 in 0.0 s"));
    EXPECT_FALSE(rig.harness.context.orders.owedStop(0));
}

#ifdef ORVANTA_REMOTE_PATH
// orvanta-remote against the console itself: 0 when done, 1 when refused.
TEST_F(ConsoleRemoteTest, OrvantaRemoteExitsWithWhatBecameOfTheCommand) {
    rig_.place({kIdle});
    const auto run = [&](const QStringList& words) {
        QProcess process;
        process.start(ORVANTA_REMOTE_PATH,
                      QStringList{"--port", QString::number(rig_.osc.port())} + words);
        EXPECT_TRUE(RunEventsUntil([&] { return process.state() == QProcess::NotRunning; }));
        return std::pair(process.exitCode(), process.readAllStandardOutput().toStdString());
    };
    EXPECT_EQ(run({"shoot"}),
              std::pair(1, std::string("Remote motion is not armed: Shoot All refused\n")));
    rig_.console.setRemoteMotionArmed(true);
    EXPECT_EQ(run({"shoot"}),
              std::pair(1, std::string("Shoot All refused: 0/1 ready - Tarlo 1 HHB State\n")));
    EXPECT_EQ(run({"goto-frame", "40"}), std::pair(0, std::string("All Goto Frame 40\n")));
    const auto [code, out] = run({"stop"});
    EXPECT_EQ(code, 0);
    EXPECT_THAT(out, HasSubstr(": Stop sent to Tarlo 1\n"));
}
#endif

}  // namespace
}  // namespace orvanta

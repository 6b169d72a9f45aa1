// OscRemote over real UDP on loopback, against a fake console: each test listens on a port of
// its own that the system picks.

#include "osc/osc_remote.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "osc/osc_server.h"
#include "tests/osc/fake_remote_console.h"
#include "tests/osc/osc_test_client.h"
#include "tests/support/event_loop.h"
#include "tests/support/manual_scheduler.h"

namespace orvanta {
namespace {

using test_support::FakeRemoteConsole;
using test_support::ManualScheduler;
using test_support::OscTestClient;
using test_support::RunEventsUntil;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Argument = OscTestClient::Argument;
using Reply = OscTestClient::Reply;

// Tests advance clock_ by this to open a new minute for the limited log lines. The clock moves
// only by hand, so no test waits in real time.
constexpr std::chrono::minutes kMinute{1};

// Each Argument is a variant, and std::visit calls the add() that fits the type it holds. So
// 250.5f, -12 and "250" travel as a float, an int and a string, a difference the refusal tests
// rely on. An empty vector gives a message without arguments.
OscMessage MessageOf(const std::vector<Argument>& arguments) {
    OscMessage message;
    for (const Argument& argument : arguments) {
        std::visit([&](const auto& value) { message.add(value); }, argument);
    }
    return message;
}

// Holds one OscRemote between a fake console, which records calls and log lines, and a UDP client
// that plays the sender. A test sends from client_, then compares the reply with what reached
// console_. It starts out with default settings; a test that needs others calls start() again.
class OscRemoteTest : public ::testing::Test {
protected:
    // The work sits in start() because gtest's ASSERT macros return from a void function and can't
    // be used in a constructor. A fatal failure there still keeps the test body from running.
    OscRemoteTest() { start(); }

    // May be called again to replace the remote. The port is then picked anew, so tests read
    // remote_->port() after the call and don't keep an earlier value.
    void start(const OscSettings& settings = {}) {
        // The old remote goes before the new one is built. Plain assignment would construct the
        // new one first, and two remotes would share console_ for a moment.
        remote_.reset();
        remote_ = std::make_unique<OscRemote>(settings, console_, clock_, OscRemote::Port::AnyFree);
        ASSERT_TRUE(remote_->listening());
        // Moves the start lines out of the console's log, so the first newLogLines() of a test
        // holds just what the test itself caused.
        startLines_ = std::exchange(console_.logLines, {});
    }

    // Sends from client_ and returns the answer for that address. The port is looked up at each
    // call, so this follows a remote replaced by start().
    Reply ask(const std::string& address, const std::vector<Argument>& arguments = {}) {
        return client_.ask(remote_->port(), address, MessageOf(arguments));
    }
    // The sender as the remote names it in call sources, log lines and subscription replies.
    // Messages sent through client_ share this one source port.
    std::string from() const { return "127.0.0.1:" + std::to_string(client_.port()); }
    // The lines logged since the last call.
    std::vector<std::string> newLogLines() { return std::exchange(console_.logLines, {}); }
    // Sends `bytes`, then a status query, whose reply shows the bytes were handled before it.
    void sendBytesAndSync(std::string_view bytes) {
        // The bytes go out as they are, without passing through OscMessage, which is how malformed
        // packets and bundles are made.
        client_.sendBytes(remote_->port(), bytes);
        // A status query makes no console call and is answered as done even when no unit is
        // connected, so it can serve as a marker without disturbing console_.calls.
        ASSERT_TRUE(ask("/orvanta/status").done);
    }

    // Stands still unless a test advances it, so messages sent in a row fall in the same second
    // and the same minute however slowly the test runs.
    ManualScheduler clock_;
    FakeRemoteConsole console_;
    OscTestClient client_;
    // Declared after clock_ and console_, which it is built on, so that it is destroyed before
    // them. Keep this order.
    std::unique_ptr<OscRemote> remote_;
    // What it logged when it started.
    std::vector<std::string> startLines_;
};

TEST_F(OscRemoteTest, SaysWhereItListens) {
    EXPECT_THAT(startLines_,
                ElementsAre("OSC: listening on UDP port " + std::to_string(remote_->port()) +
                            ", taking messages from 127.0.0.1"));
}

// A command address with its arguments and the console call it must make.
struct CommandCase {
    // Becomes the last part of the gtest name, so it must be unique among the rows and hold just
    // letters, digits or underscores.
    const char* name;
    const char* address;
    std::vector<Argument> arguments;
    // The call without its source, which the test appends. Addresses count units from 1 and the
    // console counts from 0: /orvanta/unit/10/goto_frame with 75.0f becomes command(9, Goto Frame,
    // 75).
    const char* call;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of CommandCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const CommandCase& row, std::ostream* out) {
    *out << row.address;
}

class OscCommandRow : public OscRemoteTest, public ::testing::WithParamInterface<CommandCase> {};

// Sends each row twice, with the console accepting and then refusing. Both the flag and the text
// must come back unchanged, which shows that the remote adds no judgement of its own to the
// console's answer.
TEST_P(OscCommandRow, ReachesTheConsoleAndAnswersInItsWords) {
    const CommandCase& row = GetParam();
    console_.answer = {true, "Sent to All"};
    EXPECT_EQ(ask(row.address, row.arguments), (Reply{true, "Sent to All"}));
    console_.answer = {false, "Shoot All refused: Tarlo 3 is not ready"};
    EXPECT_EQ(ask(row.address, row.arguments),
              (Reply{false, "Shoot All refused: Tarlo 3 is not ready"}));
    // A refusal by the console is still a call to it, so the same call is expected twice, with the
    // sender as its source.
    const std::string call = std::string(row.call) + " OSC from " + from();
    EXPECT_THAT(console_.calls, ElementsAre(call, call));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Addresses, OscCommandRow, ::testing::Values(
    CommandCase{"AllForwardRun", "/orvanta/all/forward_run", {}, "command(all, Forward Run, 0)"},
    CommandCase{"AllBackwardRun", "/orvanta/all/backward_run", {},
                "command(all, Backward Run, 0)"},
    CommandCase{"AllGotoFrameFloat", "/orvanta/all/goto_frame", {250.5f},
                "command(all, Goto Frame, 250.5)"},
    CommandCase{"AllGotoFrameInt", "/orvanta/all/goto_frame", {-12},
                "command(all, Goto Frame, -12)"},
    CommandCase{"AllGoto", "/orvanta/all/goto", {}, "command(all, Goto, 0)"},
    CommandCase{"AllShoot", "/orvanta/all/shoot", {}, "command(all, Shoot, 0)"},
    CommandCase{"AllStop", "/orvanta/all/stop", {}, "command(all, Stop, 0)"},
    CommandCase{"Unit1ForwardRun", "/orvanta/unit/1/forward_run", {},
                "command(0, Forward Run, 0)"},
    CommandCase{"Unit2BackwardRun", "/orvanta/unit/2/backward_run", {},
                "command(1, Backward Run, 0)"},
    CommandCase{"Unit10GotoFrame", "/orvanta/unit/10/goto_frame", {75.0f},
                "command(9, Goto Frame, 75)"},
    CommandCase{"Unit4Goto", "/orvanta/unit/4/goto", {}, "command(3, Goto, 0)"},
    CommandCase{"Unit5Shoot", "/orvanta/unit/5/shoot", {}, "command(4, Shoot, 0)"},
    CommandCase{"Unit6Stop", "/orvanta/unit/6/stop", {}, "command(5, Stop, 0)"},
    CommandCase{"StepExecute", "/orvanta/step/execute", {}, "step(Execute)"},
    CommandCase{"StepForwardStep", "/orvanta/step/forward_step", {}, "step(Forward Step)"},
    CommandCase{"StepResume", "/orvanta/step/resume", {}, "step(Resume)"},
    CommandCase{"StepStop", "/orvanta/step/stop", {}, "step(Stop)"}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

TEST_F(OscRemoteTest, AnAnswerThatComesLaterIsSentThen) {
    // The fake now keeps the answer callbacks in heldAnswers and doesn't call them, so the test
    // decides when an answer arrives.
    console_.holdAnswers = true;
    // Uses send() and not ask(), because ask() would wait for a reply that can't come before the
    // held callback runs.
    client_.send(remote_->port(), "/orvanta/all/shoot");
    ASSERT_TRUE(RunEventsUntil([&] { return console_.heldAnswers.size() == 1; }));
    // No provisional reply may go out while the console is still working on the command.
    EXPECT_THAT(client_.takeAll(), IsEmpty());

    // By now the handling of the message has long returned, so the callback itself must still know
    // the sender and the address to reply to.
    console_.heldAnswers[0]({true, "Shoot sent to All "});
    EXPECT_EQ(client_.replyTo("/orvanta/all/shoot"), (Reply{true, "Shoot sent to All "}));
}

// The console may keep an answer callback longer than the remote lives. Calling it then must touch
// nothing of the destroyed remote and send nothing.
TEST_F(OscRemoteTest, AnAnswerAfterOscIsGoneIsDropped) {
    console_.holdAnswers = true;
    client_.send(remote_->port(), "/orvanta/all/goto");
    ASSERT_TRUE(RunEventsUntil([&] { return console_.heldAnswers.size() == 1; }));
    // Waiting for the held answer first makes sure the callback exists before its remote is
    // destroyed.
    remote_.reset();
    console_.heldAnswers[0]({true, "Tarlo 1 sent Goto"});
    EXPECT_THAT(client_.takeAll(), IsEmpty());
}

// The refusal is made before the console is asked, so no call is recorded. Motion here covers the
// run, goto and shoot commands as well as the step commands other than stop.
TEST_F(OscRemoteTest, MotionIsRefusedUnlessArmed) {
    console_.armed = false;
    struct Case {
        const char* address;
        std::vector<Argument> arguments;
        const char* text;
    };
    // The text names the command and its target, with the unit number as in the address:
    // /orvanta/unit/3/shoot is refused as "Shoot Tarlo 3". The first row matters, since it is the
    // one that appears in the log.
    const Case cases[] = {
        {"/orvanta/all/forward_run", {}, "Remote motion is not armed: Forward Run All refused"},
        {"/orvanta/all/backward_run", {}, "Remote motion is not armed: Backward Run All refused"},
        {"/orvanta/all/goto_frame", {10.0f}, "Remote motion is not armed: Goto Frame All refused"},
        {"/orvanta/all/goto", {}, "Remote motion is not armed: Goto All refused"},
        {"/orvanta/all/shoot", {}, "Remote motion is not armed: Shoot All refused"},
        {"/orvanta/unit/3/shoot", {}, "Remote motion is not armed: Shoot Tarlo 3 refused"},
        {"/orvanta/unit/10/goto_frame",
         {1},
         "Remote motion is not armed: Goto Frame Tarlo 10 refused"},
        {"/orvanta/step/execute", {}, "Remote motion is not armed: Step Execute refused"},
        {"/orvanta/step/forward_step", {}, "Remote motion is not armed: Step Forward Step refused"},
        {"/orvanta/step/resume", {}, "Remote motion is not armed: Step Resume refused"},
    };
    // The limit is on the log and not on replies: ten messages within one minute get ten refusals
    // but leave one log line.
    for (const Case& c : cases) {
        EXPECT_EQ(ask(c.address, c.arguments), (Reply{false, c.text})) << c.address;
    }
    EXPECT_THAT(console_.calls, IsEmpty());
    // One log line a minute for a sender's refusals.
    EXPECT_THAT(newLogLines(),
                ElementsAre("OSC from " + from() +
                            ": Remote motion is not armed: Forward Run All refused"));
}

// Covers the four ways to stop. The first three reach the console as an ordinary command or step,
// while /orvanta/stop has a call of its own, with the source "OSC stop from" in place of "OSC
// from".
TEST_F(OscRemoteTest, StopsActWhetherArmedOrNot) {
    console_.armed = false;
    console_.answer = {true, "All Stop"};
    for (const char* address :
         {"/orvanta/all/stop", "/orvanta/unit/4/stop", "/orvanta/step/stop", "/orvanta/stop"}) {
        EXPECT_EQ(ask(address), (Reply{true, "All Stop"})) << address;
    }
    EXPECT_THAT(console_.calls,
                ElementsAre("command(all, Stop, 0) OSC from " + from(),
                            "command(3, Stop, 0) OSC from " + from(),
                            "step(Stop) OSC from " + from(), "stop OSC stop from " + from()));
}

// Shoot with a stray argument is refused, but a stop with one must still act. Its arguments are
// ignored, whatever their number or type.
TEST_F(OscRemoteTest, AStopIsNeverRefusedForItsArguments) {
    // Sets the answer to /orvanta/stop. The unit stop below goes through command() and gets the
    // fake's usual "Done".
    console_.stopAnswer = {true, "Stop sent to All "};
    EXPECT_EQ(ask("/orvanta/stop", {1, "now"}), (Reply{true, "Stop sent to All "}));
    EXPECT_EQ(ask("/orvanta/unit/2/stop", {3.0f}), (Reply{true, "Done"}));
    EXPECT_THAT(console_.calls, ElementsAre("stop OSC stop from " + from(),
                                            "command(1, Stop, 0) OSC from " + from()));
}

// A report and the reply that closes the query are separate messages. The report goes out under
// the address of the unit's status, and the reply tells how the query ended.
TEST_F(OscRemoteTest, StatusOfOneUnitAndOfEveryConnectedUnit) {
    // Unit indexes count from 0, so the entry with index 2 is reported as /orvanta/unit/3/status.
    // The two flags travel as the ints 1 and 0, since OSC arguments here are ints, floats or
    // strings.
    console_.units = {{0, "Shoot Ready", 4, 120.0f, true, "Crane A", true},
                      {2, "Lost", 0, 37.5f, false, "", false}};

    client_.send(remote_->port(), "/orvanta/unit/1/status");
    OscTestClient::Received status;
    ASSERT_TRUE(client_.waitFor("/orvanta/unit/1/status", status));
    EXPECT_THAT(status.arguments,
                ElementsAre(Argument("Shoot Ready"), Argument(4), Argument(120.0f), Argument(1),
                            Argument("Crane A"), Argument(1)));
    EXPECT_EQ(client_.replyTo("/orvanta/unit/1/status"), (Reply{true, "Tarlo 1 reported"}));

    // Index 4 isn't in units, yet the query succeeds: it gets a full report with the same six
    // arguments, reading "Not connected" with zeros and an empty text. A client can so read each
    // status in the same way.
    EXPECT_EQ(ask("/orvanta/unit/5/status"), (Reply{true, "Tarlo 5 reported"}));
    ASSERT_TRUE(client_.waitFor("/orvanta/unit/5/status", status));
    EXPECT_THAT(status.arguments,
                ElementsAre(Argument("Not connected"), Argument(0), Argument(0.0f), Argument(0),
                            Argument(""), Argument(1)));

    // The count is of the entries in units, so the one whose state reads "Lost" is counted and
    // reported too.
    EXPECT_EQ(ask("/orvanta/status"), (Reply{true, "2 units connected"}));
    // The earlier reports and replies were already taken by waitFor() and replyTo(), so just the
    // two reports of this query are left.
    const std::vector<OscTestClient::Received> all = client_.takeAll();
    // Fatal on purpose: the checks below index all[0] and all[1].
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].address, "/orvanta/unit/1/status");
    EXPECT_EQ(all[1].address, "/orvanta/unit/3/status");
    EXPECT_THAT(all[1].arguments, ElementsAre(Argument("Lost"), Argument(0), Argument(37.5f),
                                              Argument(0), Argument(""), Argument(0)));

    // Without units the query is still done and has a text of its own, and does not say "0 units
    // connected".
    console_.units.clear();
    EXPECT_EQ(ask("/orvanta/status"), (Reply{true, "No unit is connected"}));
}

// A host not in OscAllow gets no reply, and even its stops are ignored. The console is told by a
// log line, at most once a minute.
TEST_F(OscRemoteTest, SendersNotAllowedAreIgnoredAndToldOnceAMinute) {
    OscSettings settings;
    settings.allow = "10.0.0.9, 10.0.0.10";
    start(settings);
    const std::string ignored = "OSC: ignored a message from 127.0.0.1 (not in OscAllow)";
    for (const char* address : {"/orvanta/stop", "/orvanta/all/shoot", "/orvanta/status"}) {
        // No reply comes to these, so ask() would wait in vain.
        client_.send(remote_->port(), address);
    }
    // The wait ends with the first line, so the other two messages may still be queued when the
    // clock moves. That doesn't change the result: whichever is handled next writes the second
    // line, and the rest fall within its minute.
    ASSERT_TRUE(RunEventsUntil([&] { return console_.logLines.size() >= 1; }));
    clock_.advance(kMinute);
    client_.send(remote_->port(), "/orvanta/stop");
    ASSERT_TRUE(RunEventsUntil([&] { return console_.logLines.size() >= 2; }));
    EXPECT_THAT(startLines_,
                ElementsAre("OSC: listening on UDP port " + std::to_string(remote_->port()) +
                            ", taking messages from 10.0.0.9, 10.0.0.10"));
    EXPECT_THAT(console_.logLines, ElementsAre(ignored, ignored));
    EXPECT_THAT(console_.calls, IsEmpty());
    EXPECT_THAT(client_.takeAll(), IsEmpty());
}

// Follows one subscriber from subscribing to unsubscribing. The remote has to remember what it
// last sent for each unit and send just the differences at the next poll.
TEST_F(OscRemoteTest, SubscribersGetWhatChangedOncePerPoll) {
    console_.units = {{0, "HHB State", 1, 0.0f, true, "", true},
                      {1, "Running", 6, 10.0f, true, "", true}};
    // Without an argument the subscription is for the address and port the message came from.
    EXPECT_EQ(ask("/orvanta/subscribe"), (Reply{true, "Subscribed " + from()}));
    // Subscribing again counts as done but adds no second entry; otherwise each change would
    // arrive twice.
    EXPECT_EQ(ask("/orvanta/subscribe"), (Reply{true, from() + " is already subscribed"}));

    // Runs one poll and returns the state and frame messages it caused, as text. The status query
    // also brings unit status reports, which end in neither suffix and are dropped here.
    const auto polled = [&] {
        remote_->unitsPolled();
        // A status query's reply comes after whatever the poll sent.
        EXPECT_TRUE(ask("/orvanta/status").done);
        std::vector<std::string> texts;
        for (const OscTestClient::Received& message : client_.takeAll()) {
            if (message.address.ends_with("/state")) {
                texts.push_back(message.address + " " +
                                std::get<std::string>(message.arguments[0]) + " " +
                                std::to_string(std::get<int>(message.arguments[1])));
            } else if (message.address.ends_with("/frame")) {
                // std::to_string writes a float with six decimals, which is why 12.5 is expected
                // as 12.500000.
                texts.push_back(message.address + " " +
                                std::to_string(std::get<float>(message.arguments[0])));
            }
        }
        return texts;
    };
    // The first poll after subscribing sends the state and frame of both units, as this subscriber
    // has nothing yet.
    EXPECT_THAT(polled(),
                ElementsAre("/orvanta/unit/1/state HHB State 1", "/orvanta/unit/1/frame 0.000000",
                            "/orvanta/unit/2/state Running 6", "/orvanta/unit/2/frame 10.000000"));
    // Nothing changed since the last poll, so nothing is sent.
    EXPECT_THAT(polled(), IsEmpty());
    // State and frame are compared separately: a new frame sends no state message.
    console_.units[1].frame = 12.5f;
    EXPECT_THAT(polled(), ElementsAre("/orvanta/unit/2/frame 12.500000"));
    // The text and the number of a state share one message, so changing both gives one message and
    // not two.
    console_.units[0].stateText = "Going To";
    console_.units[0].runState = 2;
    EXPECT_THAT(polled(), ElementsAre("/orvanta/unit/1/state Going To 2"));
    // A unit that leaves and comes back is sent whole again.
    const RemoteUnitReport second = console_.units[1];
    // Once the unit is gone the remote must forget what it last sent for it. It comes back below
    // with the same values, and a remembered copy would make them look unchanged.
    console_.units.pop_back();
    EXPECT_THAT(polled(), IsEmpty());
    console_.units.push_back(second);
    EXPECT_THAT(polled(),
                ElementsAre("/orvanta/unit/2/state Running 6", "/orvanta/unit/2/frame 12.500000"));

    // An alarm goes to subscribers at once and doesn't wait for a poll.
    remote_->alarm("Tarlo 2 lost");
    OscTestClient::Received alarm;
    ASSERT_TRUE(client_.waitFor("/orvanta/alarm", alarm));
    EXPECT_THAT(alarm.arguments, ElementsAre(Argument("Tarlo 2 lost")));

    EXPECT_EQ(ask("/orvanta/unsubscribe"), (Reply{true, "Unsubscribed " + from()}));
    // Unlike a repeated subscribe, a repeated unsubscribe is answered as not done.
    EXPECT_EQ(ask("/orvanta/unsubscribe"), (Reply{false, from() + " was not subscribed"}));
    console_.units[0].frame = 99.0f;
    EXPECT_THAT(polled(), IsEmpty());
    // With no units the status query below sends no reports, so an empty takeAll() proves that no
    // alarm came.
    console_.units.clear();
    remote_->alarm("Tarlo 1 lost");
    EXPECT_TRUE(ask("/orvanta/status").done);
    EXPECT_THAT(client_.takeAll(), IsEmpty());
}

// The argument replaces the port alone; the host stays that of the sender. The reply still goes to
// the port that asked, while polls go to the watcher.
TEST_F(OscRemoteTest, ASubscriptionMayNameAnotherPortOfTheSender) {
    OscTestClient watcher;
    console_.units = {{3, "Goto Ready", 3, 250.0f, true, "", true}};
    EXPECT_EQ(ask("/orvanta/subscribe", {watcher.port()}),
              (Reply{true, "Subscribed 127.0.0.1:" + std::to_string(watcher.port())}));
    remote_->unitsPolled();
    OscTestClient::Received frame;
    ASSERT_TRUE(watcher.waitFor("/orvanta/unit/4/frame", frame));
    EXPECT_THAT(frame.arguments, ElementsAre(Argument(250.0f)));
    // 0 and 65536 lie just outside the range. 9000.5f is not a whole number, and "9000" is a
    // string, which isn't parsed as a number.
    for (const std::vector<Argument>& wrong :
         std::vector<std::vector<Argument>>{{0}, {65536}, {9000.5f}, {"9000"}}) {
        EXPECT_EQ(ask("/orvanta/subscribe", wrong),
                  (Reply{false, "/orvanta/subscribe takes nothing or a port number, 1 to 65535"}));
    }
}

// Subscribers are told apart by port as well as host, so one machine can fill the eight places.
TEST_F(OscRemoteTest, AtMostEightSubscribers) {
    // Nothing has to listen on these ports, as no poll or alarm follows in this test.
    for (int port = 20001; port <= 20008; ++port) {
        EXPECT_TRUE(ask("/orvanta/subscribe", {port}).done) << port;
    }
    EXPECT_EQ(ask("/orvanta/subscribe"),
              (Reply{false, "Subscription of " + from() + " refused: at most 8 subscribers"}));
    // Takes the same port argument as subscribe, and frees the place that the next request needs.
    EXPECT_TRUE(ask("/orvanta/unsubscribe", {20003}).done);
    EXPECT_EQ(ask("/orvanta/subscribe"), (Reply{true, "Subscribed " + from()}));
}

// The refusal goes out twice with the same text: as the reply to the sender and as an alarm to
// subscribers.
TEST_F(OscRemoteTest, ARefusalForMotionIsAnAlarmToSubscribers) {
    EXPECT_TRUE(ask("/orvanta/subscribe").done);
    console_.armed = false;
    EXPECT_FALSE(ask("/orvanta/all/shoot").done);
    OscTestClient::Received alarm;
    ASSERT_TRUE(client_.waitFor("/orvanta/alarm", alarm));
    EXPECT_THAT(alarm.arguments,
                ElementsAre(Argument("Remote motion is not armed: Shoot All refused")));
}

// Three kinds of refusal are logged, each with its own once-a-minute limit: unknown address, no
// such unit and wrong arguments. A flood of one kind so can't hide the first line of another.
TEST_F(OscRemoteTest, BadInputIsRefusedNeverReachesTheConsoleAndIsLoggedOnceAMinutePerKind) {
    struct Case {
        const char* address;
        std::vector<Argument> arguments;
        const char* text;
    };
    const Case cases[] = {
        {"/orvanta/jump", {}, "Unknown address /orvanta/jump"},
        {"/orvanta/all/*", {}, "Unknown address /orvanta/all/*"},
        {"/orvanta/unit/11/shoot", {}, "/orvanta/unit/11/shoot names no unit: units are 1 to 10"},
        {"/orvanta/unit/0/stop", {}, "/orvanta/unit/0/stop names no unit: units are 1 to 10"},
        {"/orvanta/all/shoot", {1}, "/orvanta/all/shoot takes no arguments"},
        {"/orvanta/step/execute", {"x"}, "/orvanta/step/execute takes no arguments"},
        {"/orvanta/all/goto_frame", {}, "/orvanta/all/goto_frame takes one number, the frame"},
        {"/orvanta/all/goto_frame", {"250"}, "/orvanta/all/goto_frame takes one number, the frame"},
        {"/orvanta/unit/2/goto_frame",
         {1.0f, 2.0f},
         "/orvanta/unit/2/goto_frame takes one number, the frame"},
        {"/orvanta/all/goto_frame",
         {std::numeric_limits<float>::infinity()},
         "/orvanta/all/goto_frame takes one number, the frame"},
        {"/orvanta/unit/3/status", {3}, "/orvanta/unit/3/status takes no arguments"},
        {"/orvanta/status", {1}, "/orvanta/status takes no arguments"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ask(c.address, c.arguments), (Reply{false, c.text})) << c.address;
    }
    EXPECT_THAT(console_.calls, IsEmpty());
    const std::string refused = "OSC: refused a message from " + from() + ": ";
    const std::vector<std::string> firstOfEachKind = {
        refused + "Unknown address /orvanta/jump",
        refused + "/orvanta/unit/11/shoot names no unit: units are 1 to 10",
        refused + "/orvanta/all/shoot takes no arguments"};
    EXPECT_EQ(newLogLines(), firstOfEachKind);

    // With the minute over, the same rows must give the same three lines again. The replies were
    // checked above and are ignored here.
    clock_.advance(kMinute);
    for (const Case& c : cases) {
        ask(c.address, c.arguments);
    }
    EXPECT_EQ(newLogLines(), firstOfEachKind);
}

// Packets that can't be read as OSC make no call and share a single log limit, whatever is wrong
// with them: six packets in one minute leave the line of the first.
TEST_F(OscRemoteTest, PacketsThatAreNotOscAreIgnoredAndLoggedOnceAMinute) {
    // The lengths are given because the literals hold NUL bytes, where a view made from a plain
    // pointer would end. The third packet spells a stop but is cut short: 16 bytes of address, 4
    // of type tags and 1 of the 4 bytes a float needs. The bundle announces an element of 255
    // bytes and then ends. The last packet is empty.
    for (const std::string_view bytes :
         {std::string_view("garbage!"), std::string_view("/a\0\0,i\0\0", 8),
          std::string_view("/orvanta/stop\0\0\0,f\0\0\x01", 21), std::string_view("\0\0\0\0", 4),
          std::string_view("#bundle\0\0\0\0\0\0\0\0\x01\0\0\0\xff", 20), std::string_view()}) {
        // Waiting after each packet shows that the remote goes on answering after bad input, the
        // empty datagram included.
        sendBytesAndSync(bytes);
    }
    EXPECT_THAT(console_.calls, IsEmpty());
    EXPECT_THAT(newLogLines(),
                ElementsAre("OSC: ignored a packet that is not OSC (Invalid message path)"));
    clock_.advance(kMinute);
    sendBytesAndSync("garbage!");
    EXPECT_THAT(newLogLines(),
                ElementsAre("OSC: ignored a packet that is not OSC (Invalid message path)"));
}

// A bundle of messages without arguments, immediate, as liblo writes it.
std::string Bundle(const std::vector<std::string>& addresses) {
    // LO_TT_IMMEDIATE, spelled without its C compound literal.
    constexpr lo_timetag kImmediate{0U, 1U};
    lo_bundle bundle = lo_bundle_new(kImmediate);
    for (const std::string& address : addresses) {
        // The bundle takes the new message over, so it isn't freed here; lo_bundle_free_recursive
        // below frees it along with the bundle.
        lo_bundle_add_message(bundle, address.c_str(), lo_message_new());
    }
    std::size_t size = 0;
    // Given a null target, liblo allocates the buffer itself and stores its length in size. The
    // caller has to release it with free().
    void* bytes = lo_bundle_serialise(bundle, nullptr, &size);
    // Copied with its length, since an OSC packet is full of NUL bytes.
    std::string datagram(static_cast<const char*>(bytes), size);
    std::free(bytes);
    lo_bundle_free_recursive(bundle);
    return datagram;
}

// Of the three messages just the stop acts. Shoot is dropped and logged, and the status query gets
// no unit report or console call.
TEST_F(OscRemoteTest, ABundleIsTakenForItsStopsOnly) {
    sendBytesAndSync(Bundle({"/orvanta/all/shoot", "/orvanta/unit/2/stop", "/orvanta/status"}));
    EXPECT_THAT(console_.calls, ElementsAre("command(1, Stop, 0) OSC from " + from()));
    EXPECT_THAT(newLogLines(), ElementsAre("OSC: ignored /orvanta/all/shoot from " + from() +
                                           ": only stops are taken from a bundle"));
    // The stop is answered under its own address, as if it had come alone.
    EXPECT_EQ(client_.replyTo("/orvanta/unit/2/stop"), (Reply{true, "Done"}));
    // A message after the bundle is a message again.
    EXPECT_EQ(ask("/orvanta/all/shoot"), (Reply{true, "Done"}));
}

// Up to 100 messages within a second are taken, and past that stops alone, so a flooding sender
// can't keep a stop from getting through.
TEST_F(OscRemoteTest, AFloodIsCutToItsStopsAndLoggedOnce) {
    const int flood = 120;
    for (int index = 0; index < flood; ++index) {
        // Sent without waiting, and clock_ stands still, so all 120 count towards the same second.
        client_.send(remote_->port(), "/orvanta/all/goto");
    }
    client_.send(remote_->port(), "/orvanta/stop");
    // 100 gotos and the stop make 101 calls; the other 20 gotos are dropped. If one more goto got
    // through, it would be call 101, and the check of the last call would fail.
    ASSERT_TRUE(RunEventsUntil([&] { return console_.calls.size() == 101; }));
    EXPECT_EQ(console_.calls.back(), "stop OSC stop from " + from());
    EXPECT_THAT(newLogLines(), ElementsAre("OSC: more than 100 messages a second; only stops "
                                           "are taken until they slow down"));
    // One second is enough for ordinary messages to be taken again.
    clock_.advance(std::chrono::seconds(1));
    EXPECT_EQ(ask("/orvanta/all/goto"), (Reply{true, "Done"}));
}

// These are addresses the remote itself sends to. Answering them, even with a refusal, could set
// two remotes replying to each other without end, so they are dropped with neither a reply nor a
// log line.
TEST_F(OscRemoteTest, RepliesAndAlarmsFromOthersAreNeverAnswered) {
    for (const char* address :
         {"/orvanta/reply", "/orvanta/alarm", "/orvanta/unit/3/state", "/orvanta/unit/3/frame"}) {
        client_.send(remote_->port(), address, MessageOf({"x"}));
    }
    EXPECT_TRUE(ask("/orvanta/status").done);
    EXPECT_THAT(client_.takeAll(), IsEmpty());
    EXPECT_THAT(newLogLines(), IsEmpty());
}

// Two consoles on one machine, each the other's stop peer: A on a port chosen for it, B on
// any free port.
class StopPeersTest : public ::testing::Test {
protected:
    // Each remote needs the other's port in its settings. The circle is broken by choosing A's
    // port beforehand: B starts first with that number, then A starts on it with the port B was
    // given.
    StopPeersTest() {
        const int portOfA = FreePort();
        OscSettings settingsB;
        settingsB.stopPeers = "127.0.0.1:" + std::to_string(portOfA);
        b_ = std::make_unique<OscRemote>(settingsB, consoleB_, clock_, OscRemote::Port::AnyFree);
        OscSettings settingsA;
        settingsA.port = portOfA;
        settingsA.stopPeers = "127.0.0.1:" + std::to_string(b_->port());
        // Without Port::AnyFree the remote listens on settings.port, which must be the port B
        // already has as its peer.
        a_ = std::make_unique<OscRemote>(settingsA, consoleA_, clock_);
        // Each console reports every stop it obeys, as the console does for every stop.
        consoleA_.onStop = [this](const std::string& source) { a_->stopPressed(source, false); };
        // The flag is false even for a stop that came from the peer, so the remote itself has to
        // recognise such a stop and not send it back. Otherwise A and B would pass one stop
        // between them for ever.
        consoleB_.onStop = [this](const std::string& source) { b_->stopPressed(source, false); };
        consoleA_.logLines.clear();
        consoleB_.logLines.clear();
    }

    // Port 0 lets the system pick. The server is a temporary that is destroyed at the end of the
    // return statement, after port() was read, which leaves the port for A to bind.
    static int FreePort() {
        struct Silent final : OscServerHandler {
            void message(const OscIncoming&) override {}
            void malformed(std::string_view) override {}
        } silent;
        return OscServer(0, silent).port();
    }

    // Lets A handle everything sent to it so far: a query's reply comes after it.
    void syncA() { ASSERT_TRUE(client_.ask(a_->port(), "/orvanta/status").done); }

    // A forwards over UDP from the port it listens on, so B sees this address as the source.
    std::string fromA() const { return "127.0.0.1:" + std::to_string(a_->port()); }

    // The clock and the consoles come before the remotes, so the remotes are destroyed first.
    ManualScheduler clock_;
    FakeRemoteConsole consoleA_;
    FakeRemoteConsole consoleB_;
    OscTestClient client_;
    std::unique_ptr<OscRemote> b_;
    std::unique_ptr<OscRemote> a_;
};

TEST_F(StopPeersTest, AnOscStopIsForwardedOnceAndNotBack) {
    // A binds a port chosen earlier and not one picked at that moment, so this is checked before
    // the test relies on it.
    ASSERT_TRUE(a_->listening());
    const std::string fromClient = "127.0.0.1:" + std::to_string(client_.port());
    EXPECT_EQ(client_.ask(a_->port(), "/orvanta/stop"), (Reply{true, "All Stop"}));
    // The client's reply comes from A alone, so B's call has to be waited for separately.
    ASSERT_TRUE(RunEventsUntil([&] { return !consoleB_.calls.empty(); }));
    // Gives a stop sent back by B its chance to show up as a second call on A before the calls are
    // compared.
    syncA();
    EXPECT_THAT(consoleA_.calls, ElementsAre("stop OSC stop from " + fromClient));
    EXPECT_THAT(consoleB_.calls, ElementsAre("stop Stop forwarded from " + fromA()));
    // The line names the peer and, in brackets, where the stop first came from.
    EXPECT_THAT(consoleA_.logLines,
                ElementsAre("OSC: stop forwarded to 127.0.0.1:" + std::to_string(b_->port()) +
                            " (OSC stop from " + fromClient + ")"));
    // B obeyed the stop without forwarding it, so it has no forwarding to log.
    EXPECT_THAT(consoleB_.logLines, IsEmpty());
}

// The second argument of stopPressed() tells whether the stop came from a peer. With false it is
// forwarded, with true it ends here.
TEST_F(StopPeersTest, AStopPressedOnTheConsoleIsForwardedUnlessItCameFromAPeer) {
    a_->stopPressed("Stop key", false);
    ASSERT_TRUE(RunEventsUntil([&] { return !consoleB_.calls.empty(); }));
    a_->stopPressed("Stop forwarded from 127.0.0.1:9000", true);
    syncA();
    // B obeyed once and sent nothing back: A forwarded one stop, and obeyed none.
    ASSERT_TRUE(client_.ask(b_->port(), "/orvanta/status").done);
    EXPECT_THAT(consoleB_.calls, ElementsAre("stop Stop forwarded from " + fromA()));
    EXPECT_THAT(consoleA_.calls, IsEmpty());
    EXPECT_THAT(consoleA_.logLines, ElementsAre("OSC: stop forwarded to 127.0.0.1:" +
                                                std::to_string(b_->port()) + " (Stop key)"));
}

// Port 0, the default, means OSC is off. The other calls must then do nothing and log nothing, so
// the console can make them without asking whether OSC runs.
TEST(OscRemoteSettings, OffWithoutAPort) {
    ManualScheduler clock;
    FakeRemoteConsole console;
    OscRemote remote(OscSettings{}, console, clock);
    EXPECT_FALSE(remote.listening());
    EXPECT_EQ(remote.port(), 0);
    remote.unitsPolled();
    remote.alarm("Tarlo 1 lost");
    remote.stopPressed("Stop key", false);
    EXPECT_THAT(console.logLines, IsEmpty());
}

// A port that can't be bound leaves a remote that is simply off. It logs this one line, and later
// calls do nothing.
TEST(OscRemoteSettings, APortInUseIsToldAndCostsNothingElse) {
    struct Silent final : OscServerHandler {
        void message(const OscIncoming&) override {}
        void malformed(std::string_view) override {}
    } silent;
    // Holds the port until the end of the test. It is declared before the remote, so it is still
    // there when the remote goes.
    const OscServer occupant(0, silent);
    ManualScheduler clock;
    FakeRemoteConsole console;
    OscSettings settings;
    settings.port = occupant.port();
    // With a peer set, the stop below would have somewhere to go; it must still be neither
    // forwarded nor logged, as there is no listening remote.
    settings.stopPeers = "127.0.0.1:9";
    OscRemote remote(settings, console, clock);
    EXPECT_FALSE(remote.listening());
    remote.stopPressed("Stop key", false);
    remote.unitsPolled();
    EXPECT_THAT(console.logLines,
                ElementsAre("OSC could not listen on port " + std::to_string(occupant.port()) +
                            ": the port is in use"));
}

// Three remotes write to the same console, so the list below holds their start lines one after
// another. Bad settings are reported and left out, and the good part is kept.
TEST(OscRemoteSettings, SettingsOutOfTheirRangeAreToldAtStart) {
    ManualScheduler clock;
    FakeRemoteConsole console;
    OscSettings settings;
    // Above 65535. The port isn't clamped or swapped for another: OSC stays off.
    settings.port = 70000;
    OscRemote outOfRange(settings, console, clock);
    EXPECT_FALSE(outOfRange.listening());
    // No port means OSC is off, which by itself logs nothing. The line comes from having peers
    // that then can't be told of a stop.
    settings.port = 0;
    settings.stopPeers = "127.0.0.1:9000";
    OscRemote withoutPort(settings, console, clock);
    settings.allow = "127.0.0.1, nowhere";
    settings.bind = "192.168.1.5";
    settings.stopPeers = "127.0.0.1:9, far:9";
    OscRemote listening(settings, console, clock, OscRemote::Port::AnyFree);
    const std::string port = std::to_string(listening.port());
    // The order counts: bad entries first, then the port, then the note on OscBind, and last the
    // peers that are left.
    EXPECT_THAT(
        console.logLines,
        ElementsAre("OSC: OscPort 70000 is not a port (1 to 65535); OSC is off",
                    "OSC: OscStopPeers needs OscPort; stops are not forwarded",
                    "OSC: OscAllow entry \"nowhere\" is not an IPv4 address; it is left out",
                    "OSC: OscStopPeers entry \"far:9\" is not IPv4-address:port; it is "
                    "left out",
                    "OSC: listening on UDP port " + port + ", taking messages from 127.0.0.1",
                    "OSC: OscBind 192.168.1.5 is not kept: liblo listens on every "
                    "address, and OscAllow decides who is heard",
                    "OSC: stops are forwarded to 127.0.0.1:9"));
}

}  // namespace
}  // namespace orvanta

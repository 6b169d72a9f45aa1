// What OSC 1.0 asks of a receiver, and what keeps a forged sender from using the console: address
// patterns, bundles, messages without type tags, the ping and the state, subscriptions with a
// lease and a token, and the bound on answers to an address not confirmed. Over real UDP on
// loopback against a fake console.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "tests/osc/osc_remote_fixture.h"
#include "tests/support/event_loop.h"

namespace orvanta {
namespace {

using test_support::Argument;
using test_support::Bundle;
using test_support::MessageOf;
using test_support::OscRemoteTest;
using test_support::OscTestClient;
using test_support::Reply;
using test_support::RunEventsUntil;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

constexpr std::chrono::seconds kSecond{1};

// Taking a string_view lets callers give the length, as in {"...", 16}, so zero bytes inside the
// text are kept; a string built from the bare literal would end at the first of them.
std::string Bytes(std::string_view text) {
    return std::string(text);
}

// An address pattern and the console calls it must make, each once.
struct PatternCase {
    const char* name;
    const char* pattern;
    // As the fake console records them, less the source, and in no set order.
    std::vector<std::string> calls;
};

// GoogleTest finds this by its name and prints the pattern when a row fails, rather than the bytes
// of the struct.
void PrintTo(const PatternCase& row, std::ostream* out) {
    *out << row.pattern;
}

// Takes units counted from 0, one less than in the address: "/orvanta/unit/[1-3]/stop" must make
// the calls of UnitStops({0, 1, 2}).
std::vector<std::string> UnitStops(const std::vector<int>& units) {
    std::vector<std::string> calls;
    calls.reserve(units.size());
    for (const int unit : units) {
        calls.push_back("command(" + std::to_string(unit) + ", Stop, 0)");
    }
    return calls;
}

class OscPatternRow : public OscRemoteTest, public ::testing::WithParamInterface<PatternCase> {
protected:
    // Cuts each call where its source starts, since that holds a port that changes from run to
    // run. "command(2, Stop, 0) OSC from ..." becomes "command(2, Stop, 0)" and "stop Stop (OSC
    // ..." becomes "stop". A find without a match gives npos, the largest value, so min picks the
    // one that matched, and a call with neither stays whole.
    std::vector<std::string> callsWithoutSource() const {
        std::vector<std::string> calls;
        for (const std::string& call : console_.calls) {
            calls.push_back(call.substr(0, std::min(call.find(" OSC "), call.find(" Stop (OSC "))));
        }
        return calls;
    }
};

// One pattern may stand for many addresses: each one matched must act once and send its own reply.
// {2,2,2} names unit 2 three times and must still stop it once, with one reply.
TEST_P(OscPatternRow, ActsOnEveryAddressItMatchesOnceAndAnswersEach) {
    const PatternCase& row = GetParam();
    client_.send(remote_->port(), row.pattern);
    // The status reply shows that the pattern sent before it has been handled. ask() takes that
    // reply out of the queue, so the replies counted below belong to the pattern.
    ASSERT_TRUE(ask("/orvanta/status").done);
    EXPECT_THAT(callsWithoutSource(), UnorderedElementsAreArray(row.calls));
    std::size_t replies = 0;
    for (const OscTestClient::Received& message : client_.takeAll()) {
        replies += message.address == "/orvanta/reply" ? 1 : 0;
    }
    EXPECT_EQ(replies, row.calls.size());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Patterns, OscPatternRow, ::testing::Values(
    PatternCase{"EveryUnit", "/orvanta/unit/*/stop", UnitStops({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
    PatternCase{"Range", "/orvanta/unit/[1-3]/stop", UnitStops({0, 1, 2})},
    PatternCase{"Choice", "/orvanta/unit/{1,2}/stop", UnitStops({0, 1})},
    PatternCase{"ChoiceNamedTwice", "/orvanta/unit/{2,2,2}/stop", UnitStops({1})},
    PatternCase{"OneCharacter", "/orvanta/unit/1?/stop", UnitStops({9})},
    PatternCase{"NegatedRange", "/orvanta/unit/[!2-9]/goto", {"command(0, Goto, 0)"}},
    PatternCase{"StarStaysInItsPart", "/orvanta/*/stop",
                {"command(all, Stop, 0)", "step(Stop)"}},
    PatternCase{"ConsoleAddress", "/orvanta/st?p", {"stop"}},
    PatternCase{"Verbs", "/orvanta/all/{shoot,goto}", {"command(all, Shoot, 0)",
                                                       "command(all, Goto, 0)"}}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

TEST_F(OscRemoteTest, APatternMatchingNothingIsRefusedAndOneInABundleActs) {
    // Units end at 10, so 11 to 19 match nothing. That gets a refusal naming the pattern, not
    // silence.
    EXPECT_EQ(ask("/orvanta/unit/1[1-9]/stop"),
              (Reply{false, "/orvanta/unit/1[1-9]/stop matches no address"}));
    // A pattern never matches what the console itself sends.
    EXPECT_EQ(ask("/orvanta/unit/1/fr*"), (Reply{false, "/orvanta/unit/1/fr* matches no address"}));
    // Inside a bundle a pattern acts as it does alone. The replies carry the matched addresses,
    // not the pattern, and units 3 and 4 reach the console as 2 and 3.
    client_.sendBytes(remote_->port(), Bundle({"/orvanta/unit/{3,4}/stop"}));
    EXPECT_EQ(client_.replyTo("/orvanta/unit/3/stop"), (Reply{true, "Done"}));
    EXPECT_EQ(client_.replyTo("/orvanta/unit/4/stop"), (Reply{true, "Done"}));
    EXPECT_THAT(console_.calls, ElementsAre("command(2, Stop, 0) OSC from " + from(),
                                            "command(3, Stop, 0) OSC from " + from()));
}

TEST_F(OscRemoteTest, AMessageWithoutTypeTagsHasNoArguments) {
    // "/orvanta/stop" alone; "/orvanta/status" followed by bytes no type tag describes; the same
    // inside a bundle.
    const std::string stop = Bytes({"/orvanta/stop\0\0\0", 16});
    // OSC pads strings with zeros to a multiple of four: the 15 characters and one zero make 16
    // bytes, and the four bytes after them make 20. Those four don't start with a comma, so they
    // are no type tags.
    const std::string status = Bytes({"/orvanta/status\0\0\0\0\x05", 20});
    client_.sendBytes(remote_->port(), stop);
    EXPECT_EQ(client_.replyTo("/orvanta/stop"), (Reply{true, "All Stop"}));
    client_.sendBytes(remote_->port(), status);
    EXPECT_EQ(client_.replyTo("/orvanta/status"), (Reply{true, "No unit is connected"}));
    // The bundle by hand: "#bundle" and its zero (8 bytes), the time tag 1, which means at once (8
    // bytes), then each message after its size in four bytes, 0x10 for the 16 of `stop` and 0x14
    // for the 20 of `status`. A change to either message must change its size here too.
    const std::string bundle = Bytes({"#bundle\0\0\0\0\0\0\0\0\x01\0\0\0\x10", 20}) + stop +
                               Bytes({"\0\0\0\x14", 4}) + status;
    client_.sendBytes(remote_->port(), bundle);
    EXPECT_EQ(client_.replyTo("/orvanta/stop"), (Reply{true, "All Stop"}));
    EXPECT_EQ(client_.replyTo("/orvanta/status"), (Reply{true, "No unit is connected"}));
    // Two calls: one for the stop sent alone and one for the stop in the bundle.
    EXPECT_THAT(console_.calls, ElementsAre("stop Stop (OSC /orvanta/stop from 127.0.0.1)",
                                            "stop Stop (OSC /orvanta/stop from 127.0.0.1)"));
}

// The arguments come back in the order sent; the 7 is expected back as a float.
TEST_F(OscRemoteTest, APingIsAnsweredWithAPongCarryingItsArguments) {
    client_.send(remote_->port(), "/orvanta/ping", MessageOf({7, "desk"}));
    OscTestClient::Received pong;
    ASSERT_TRUE(client_.waitFor("/orvanta/pong", pong));
    EXPECT_THAT(pong.arguments, ElementsAre(Argument(7.0f), Argument("desk")));
    // A pong is never answered.
    client_.send(remote_->port(), "/orvanta/pong");
    // Had the pong been answered, that answer would have been sent before this status reply and
    // would still be in the queue below.
    EXPECT_TRUE(ask("/orvanta/status").done);
    EXPECT_THAT(client_.takeAll(), IsEmpty());
}

// The order of the arguments is fixed: armed as 0 or 1, the first console text, the number of
// alarms, their texts, then the other two console texts. A receiver reads them by position.
TEST_F(OscRemoteTest, TheStateIsOneMessage) {
    console_.armed = false;
    console_.consoleState = {"Frame 3 of 25, exposures 6 of 50", "1-3, 5",
                             "Cue 3 'Crane up' running, 2.1 s left"};
    // Two alarms give the count 2 and one text, oldest first, with a line break between them.
    remote_->alarm("Tarlo 4 lost");
    remote_->alarm("Shoot All refused: Tarlo 2 is not ready");
    client_.send(remote_->port(), "/orvanta/state");
    OscTestClient::Received state;
    ASSERT_TRUE(client_.waitFor("/orvanta/state", state));
    EXPECT_THAT(state.arguments,
                ElementsAre(Argument(0), Argument("Frame 3 of 25, exposures 6 of 50"), Argument(2),
                            Argument("Tarlo 4 lost\nShoot All refused: Tarlo 2 is not ready"),
                            Argument("1-3, 5"), Argument("Cue 3 'Crane up' running, 2.1 s left")));
    // A state with arguments is another console's answer: never answered.
    client_.send(remote_->port(), "/orvanta/state", MessageOf({1}));
    // The status reply again marks the point by which an answer to the state would have come.
    EXPECT_TRUE(ask("/orvanta/status").done);
    EXPECT_THAT(client_.takeAll(), IsEmpty());
}

// What `client` was sent, the replies left out: a ping's pong comes after all of it.
std::vector<std::string> Fed(OscTestClient& client, int port) {
    // Reading empties the client's queue, so each call gives only what came since the last one.
    // waitFor takes the pong out, which is why it isn't in the result.
    client.send(port, "/orvanta/ping");
    OscTestClient::Received pong;
    EXPECT_TRUE(client.waitFor("/orvanta/pong", pong));
    std::vector<std::string> addresses;
    for (const OscTestClient::Received& message : client.takeAll()) {
        if (message.address != "/orvanta/reply") {
            addresses.push_back(message.address);
        }
    }
    return addresses;
}

class OscSubscriptionTest : public OscRemoteTest {
protected:
    // Unit 0 here is "/orvanta/unit/1" in the addresses the tests expect.
    OscSubscriptionTest() { console_.units = {{0, "HHB State", 1, 0.0f, true, "", true}}; }

    std::vector<std::string> fed() { return Fed(client_, remote_->port()); }
    // A unit's frame moves and the console polls.
    void framesMove() {
        // Only the frame changes, so a poll is expected to feed the frame and not the unit's state
        // again.
        console_.units[0].frame += 1.0f;
        remote_->unitsPolled();
    }
};

// The client's address is already confirmed by the fixture, so subscribing takes effect at once,
// with no token. The times are exact because only the test moves the clock.
TEST_F(OscSubscriptionTest, ALeaseLastsThirtySecondsUnlessRenewed) {
    EXPECT_EQ(ask("/orvanta/subscribe"), (Reply{true, "Subscribed " + from() + " for 30 s"}));
    // The whole state at once.
    EXPECT_THAT(fed(),
                ElementsAre("/orvanta/state", "/orvanta/unit/1/state", "/orvanta/unit/1/frame"));
    clock_.advance(29 * kSecond);
    EXPECT_EQ(ask("/orvanta/subscriptions"), (Reply{true, "Subscribed: " + from() + " for 1 s"}));
    // A renewal counts 30 s from now, at second 29, and so lasts to second 59; it does not add to
    // the second left. Nor does it send the whole state again: the next fed() sees only the frame.
    EXPECT_EQ(ask("/orvanta/subscribe"), (Reply{true, "Renewed " + from() + " for 30 s"}));
    clock_.advance(29 * kSecond);
    framesMove();
    EXPECT_THAT(fed(), ElementsAre("/orvanta/unit/1/frame"));
    // Second 59, the very end of the renewed lease: by then it has lapsed, and neither a frame nor
    // an alarm is sent.
    clock_.advance(kSecond);
    framesMove();
    remote_->alarm("Tarlo 1 lost");
    EXPECT_THAT(fed(), IsEmpty());
    EXPECT_EQ(ask("/orvanta/subscriptions"), (Reply{true, "No subscribers"}));
    // The renewal leaves no line in the log; only the start and the lapse do.
    EXPECT_THAT(newLogLines(),
                ElementsAre("OSC: " + from() + " subscribed for 30 s",
                            "OSC: subscription of " + from() + " lapsed: not renewed within 30 s"));
}

TEST_F(OscSubscriptionTest, SubscribersAreToldOfTheArming) {
    ASSERT_TRUE(ask("/orvanta/subscribe").done);
    // Clears away the state sent on subscribing, so that what follows comes from the arming alone.
    fed();
    // No poll follows: the arming must reach subscribers by itself.
    remote_->armingChanged(true);
    OscTestClient::Received armed;
    ASSERT_TRUE(client_.waitFor("/orvanta/armed", armed));
    EXPECT_THAT(armed.arguments, ElementsAre(Argument(1)));
}

// A forged subscription names an address that never echoes the token: nothing is fed to it.
TEST_F(OscSubscriptionTest, ASubscriptionStartsOnlyOnceItsTokenComesBack) {
    // Unlike client_, this one has not been confirmed by the fixture, so the console must ask it
    // for a token first.
    OscTestClient other;
    const std::string otherText = "127.0.0.1:" + std::to_string(other.port());
    other.send(remote_->port(), "/orvanta/subscribe");
    OscTestClient::Received token;
    ASSERT_TRUE(other.waitFor("/orvanta/confirm", token));
    // Both ways of feeding a subscriber are tried, a poll and an alarm, while the token is still
    // out.
    framesMove();
    remote_->alarm("Tarlo 1 lost");
    EXPECT_THAT(Fed(other, remote_->port()), IsEmpty());
    EXPECT_EQ(ask("/orvanta/subscriptions"), (Reply{true, "No subscribers"}));

    const std::string wrong =
        "/orvanta/confirm takes nothing or the token the console sent, within 10 s";
    // A wrong token is refused without using up the right one, which the next request still gets
    // accepted.
    EXPECT_EQ(other.ask(remote_->port(), "/orvanta/confirm", MessageOf({"0123456789abcdef"})),
              (Reply{false, wrong}));
    // Sends the arguments back just as they came; the subscription, and its 30 s, start here and
    // not at the first request.
    EXPECT_EQ(other.ask(remote_->port(), "/orvanta/confirm", MessageOf(token.arguments)),
              (Reply{true, "Subscribed " + otherText + " for 30 s"}));
    EXPECT_THAT(Fed(other, remote_->port()),
                ElementsAre("/orvanta/state", "/orvanta/unit/1/state", "/orvanta/unit/1/frame"));
    // A token is taken once.
    EXPECT_EQ(other.ask(remote_->port(), "/orvanta/confirm", MessageOf(token.arguments)),
              (Reply{false, wrong}));
}

// The limit itself is already too late: at exactly 10 s the right token is refused, and no
// subscription is left behind.
TEST_F(OscSubscriptionTest, ATokenNotEchoedWithinTenSecondsIsForgotten) {
    OscTestClient other;
    other.send(remote_->port(), "/orvanta/subscribe");
    OscTestClient::Received token;
    ASSERT_TRUE(other.waitFor("/orvanta/confirm", token));
    clock_.advance(10 * kSecond);
    EXPECT_FALSE(other.ask(remote_->port(), "/orvanta/confirm", MessageOf(token.arguments)).done);
    EXPECT_EQ(ask("/orvanta/subscriptions"), (Reply{true, "No subscribers"}));
}

// Adds up the sizes of the messages still in the queue once a pong shows that everything before it
// has arrived. It empties the queue, so a second call counts only what came later.
std::size_t BytesReceived(OscTestClient& client, int port) {
    client.send(port, "/orvanta/ping");
    OscTestClient::Received pong;
    EXPECT_TRUE(client.waitFor("/orvanta/pong", pong));
    const std::vector<OscTestClient::Received> received = client.takeAll();
    return std::accumulate(received.begin(), received.end(), std::size_t{0},
                           [](std::size_t sum, const auto& message) { return sum + message.size; });
}

// A 20-byte status query from an address not confirmed, with ten units connected: what the
// whole answer would be (some 700 bytes) is cut to four times the query, the reply first.
TEST_F(OscRemoteTest, AnswersToAnAddressNotConfirmedStayWithinFourTimesItsMessage) {
    for (int unit = 0; unit < 10; ++unit) {
        console_.units.push_back({unit, "Shoot Ready", 4, 120.0f, true, "Crane", true});
    }
    OscTestClient other;
    // "/orvanta/status" takes 16 bytes with its padding and the empty type tags take 4, so the
    // query is 20 bytes and its answers may take 80. The pong is 20 bytes as well and belongs to
    // the ping that BytesReceived sends, so the check below allows 100.
    const std::size_t query = OscMessage().size("/orvanta/status");
    const std::size_t pingAnswer = OscMessage().size("/orvanta/pong");
    EXPECT_EQ(other.ask(remote_->port(), "/orvanta/status").done, true);
    EXPECT_LE(BytesReceived(other, remote_->port()), 4 * query + pingAnswer);
    // A refusal longer than the bound leaves room for: the shoot message has 24 bytes, so its
    // answer may have 96.
    console_.answer = {false,
                       "Shoot All refused: 9/10 ready - Tarlo 4 Running, Tarlo 7 not "
                       "answering"};
    const Reply refused = other.ask(remote_->port(), "/orvanta/all/shoot");
    EXPECT_FALSE(refused.done);
    // The text may be cut short at its end, but what arrives must be the start of the real
    // refusal.
    EXPECT_TRUE(console_.answer.text.starts_with(refused.text)) << refused.text;

    // Once the address has echoed its token the bound is gone: the same 20-byte query now brings
    // the unit messages too, more than 200 bytes.
    ASSERT_TRUE(other.confirm(remote_->port()));
    EXPECT_EQ(other.ask(remote_->port(), "/orvanta/status"), (Reply{true, "10 units connected"}));
    EXPECT_GT(BytesReceived(other, remote_->port()), 10 * query);
}

}  // namespace
}  // namespace orvanta

#include "unitlink/api_exchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "platform/qt_unit_network.h"
#include "protocol/protocol.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/simulated_units.h"
#include "tests/support/task_result.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {
namespace {

using test_support::ResultAfterEvents;
using test_support::ResultNow;
using test_support::ScriptedPeer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace command_code = protocol::command_code;

// Zero-based index. Texts for the operator count from one, so the same unit is "Unit 3" in a box
// title and "2:" in the fake network's log.
constexpr int kUnit = 2;

// Unit 3 (index 2) connected over loopback to a scripted peer, through the console's real
// network; the bounds run on a clock the test moves.
class ExchangeOverLoopback : public ::testing::Test {
protected:
    // A failed ASSERT_TRUE returns from this helper alone, so the failure is recorded but the
    // calling test still runs on.
    void connectTo(ScriptedPeer::Script script) {
        // The peer has to exist before the connection is made, because its port is the one the
        // console connects to.
        peer_ = std::make_unique<ScriptedPeer>(std::move(script));
        ASSERT_TRUE(test_support::ConnectOverLoopback(context_, kUnit, peer_->port()));
    }

    // Answers each request with a frame built from that same request and carrying no error, so the
    // exchange ends with ok().
    void echoEverything() {
        connectTo([](const CommandFrame& request, int) {
            return ScriptedPeer::Reply(ScriptedPeer::EchoReply(request));
        });
    }

    // Runs the event loop until the task has its reply. ASSERT_TRUE cannot be used in a function
    // that returns a value, so a missing reply is recorded as a failure and a default UnitReply
    // lets the test go on without reading an empty optional.
    UnitReply exchange(Task<UnitReply> task) {
        const std::optional<UnitReply> reply = ResultAfterEvents(std::move(task));
        EXPECT_TRUE(reply.has_value()) << "the exchange did not end";
        return reply.value_or(UnitReply{});
    }

    // Declaration order matters: context_ is built from the three members above it, so they must
    // be constructed before it and are destroyed after it. peer_ comes last and therefore goes
    // first at teardown.
    platform::QtUnitNetwork network_;
    test_support::ManualScheduler clock_;
    test_support::RecordingReporter reporter_;
    ConsoleContext context_{network_, clock_, reporter_};
    std::unique_ptr<ScriptedPeer> peer_;
};

// One request and what the peer must have received for it. `request` is what the test sends, the
// fields below it describe the frame, and `name` only labels a failure.
struct ExpectedRequest {
    const char* name;
    command::Request request;
    protocol::CommandCode command;
    std::uint16_t count;
    std::uint8_t flag;
    std::uint16_t param;
    float value0;  // what slot 0 carries: supplied, or left by an earlier request
};

// Builds the expected frame independently of the command catalogue. Fields not set here keep the
// CommandFrame defaults, so comparing whole encoded frames also fails when a request puts
// something in another value slot.
FrameBytes RequestBytes(const ExpectedRequest& expected) {
    CommandFrame frame;
    frame.magic = kFrameMagic;
    frame.major = expected.command.major;
    frame.minor = expected.command.minor;
    frame.count = expected.count;
    frame.flag = expected.flag;
    frame.param = expected.param;
    frame.values[0] = expected.value0;
    return EncodeFrame(frame);
}

// The rows share one link, so their order is part of the expectation. GetFrame sent after
// GotoFrame(250.0f) carries 250 in slot 0, while the same GetFrame after BrowseSpeed carries -1.
// Moving or inserting a row that supplies a value changes value0 in the rows that follow it.
TEST_F(ExchangeOverLoopback, EveryCatalogueCommandSendsItsExactFrame) {
    echoEverything();
    using namespace command;
    // Five of the Get commands go out as queries with a count of 1. GetStatus is the exception: it
    // goes out as an action with a count of 0.
    constexpr std::uint8_t kQuery = protocol::kQueryFlag;
    constexpr std::uint8_t kAction = protocol::kActionFlag;
    // In sending order: slot 0 keeps the last supplied value until another value is supplied.
    const std::vector<ExpectedRequest> table = {
        {.name = "GetVersion",
         .request = GetVersion(),
         .command = command_code::kGetVersion,
         .count = 1,
         .flag = kQuery,
         .param = 0,
         .value0 = 0.0f},
        {.name = "Stop",
         .request = Stop(),
         .command = command_code::kStop,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 0.0f},
        {.name = "GotoFrame",
         .request = GotoFrame(250.0f),
         .command = command_code::kGotoFrame,
         .count = 1,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "GetFrame",
         .request = GetFrame(),
         .command = command_code::kGetFrame,
         .count = 1,
         .flag = kQuery,
         .param = 0,
         .value0 = 250.0f},
        {.name = "Shoot",
         .request = Shoot(),
         .command = command_code::kShoot,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "ForwardRun",
         .request = ForwardRun(),
         .command = command_code::kForwardRun,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "BackwardRun",
         .request = BackwardRun(),
         .command = command_code::kBackwardRun,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "Goto",
         .request = Goto(),
         .command = command_code::kGoto,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "BrowseMode",
         .request = BrowseMode(),
         .command = command_code::kBrowseMode,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "Expose",
         .request = Expose(),
         .command = command_code::kExpose,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "GetGotoTime",
         .request = GetGotoTime(),
         .command = command_code::kGetGotoTime,
         .count = 1,
         .flag = kQuery,
         .param = 0,
         .value0 = 250.0f},
        {.name = "GetStatus",
         .request = GetStatus(),
         .command = command_code::kGetStatus,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "GetMoveStart",
         .request = GetMoveStart(),
         .command = command_code::kGetMoveStart,
         .count = 1,
         .flag = kQuery,
         .param = 0,
         .value0 = 250.0f},
        {.name = "GetMoveEnd",
         .request = GetMoveEnd(),
         .command = command_code::kGetMoveEnd,
         .count = 1,
         .flag = kQuery,
         .param = 0,
         .value0 = 250.0f},
        {.name = "SetSpeed",
         .request = SetSpeed(0.8f),
         .command = command_code::kSetSpeed,
         .count = 1,
         .flag = kAction,
         .param = 0,
         .value0 = 0.8f},
        {.name = "BrowseSpeed",
         .request = BrowseSpeed(protocol::kAllUnitsParam, -1.0f),
         .command = command_code::kBrowseSpeed,
         .count = 1,
         .flag = kAction,
         .param = protocol::kAllUnitsParam,
         .value0 = -1.0f},
        {.name = "GetFrame after BrowseSpeed",
         .request = GetFrame(),
         .command = command_code::kGetFrame,
         .count = 1,
         .flag = kQuery,
         .param = 0,
         .value0 = -1.0f},
    };
    // Each exchange ends before the next one starts, so the peer's record is in table order and
    // can be compared row by row.
    for (const ExpectedRequest& expected : table) {
        EXPECT_TRUE(exchange(command::Send(context_, kUnit, expected.request)).ok())
            << expected.name;
    }
    const std::vector<FrameBytes> sent = peer_->requests();
    // Must stop the test on a mismatch, since the loop below indexes `sent` with the table's row
    // numbers.
    ASSERT_EQ(sent.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(sent[i], RequestBytes(table[i])) << table[i].name;
    }
    EXPECT_THAT(reporter_.boxes, IsEmpty());
}

// The link has to collect bytes until a frame is complete. The second exchange shows that nothing
// of the first reply is left over to shift the next one.
TEST_F(ExchangeOverLoopback, ReplyArrivingInOneBytePiecesIsOneReply) {
    connectTo([](const CommandFrame& request, int) {
        return ScriptedPeer::Reply(ScriptedPeer::EchoReply(request, 0, 0, 1.10f), 1);
    });
    const UnitReply first = exchange(command::Send(context_, kUnit, command::GetVersion()));
    const UnitReply second = exchange(command::Send(context_, kUnit, command::GetFrame()));
    EXPECT_EQ(first.frame.major, 0);
    EXPECT_FLOAT_EQ(first.frame.values[0], 1.10f);
    // GetFrame is function 3 6, so these two values prove that the second request got its own
    // reply and not a repeat of the GetVersion one.
    EXPECT_EQ(second.frame.major, 3);
    EXPECT_EQ(second.frame.minor, 6);
    EXPECT_TRUE(second.ok());
}

TEST_F(ExchangeOverLoopback, UnitClosingMidReplyBreaksTheExchangeAndTakesTheLinkDown) {
    connectTo([](const CommandFrame& request, int) {
        // Cuts the reply into 40-byte pieces, keeps the first and drops the rest. The console
        // receives the start of a reply and then the end of the stream.
        ScriptedPeer::Answer answer = ScriptedPeer::Reply(ScriptedPeer::EchoReply(request), 40);
        answer.pieces.resize(1);
        answer.close = true;
        return answer;
    });
    std::vector<LinkLoss> losses;
    // Set before the request goes out, because the loss is reported while the exchange is still
    // running.
    context_.link(kUnit).onLost = [&](LinkLoss loss) { losses.push_back(loss); };
    const UnitReply reply = exchange(command::Send(context_, kUnit, command::Stop()));
    EXPECT_EQ(reply.outcome, UnitReply::Outcome::LinkDown);
    // No complete frame arrived, so this code comes from the outcome and not from the unit. The
    // broken link is reported through onLost and raises no box.
    EXPECT_EQ(reply.errorCode(), protocol::error_code::kConnectionBroken);
    EXPECT_THAT(reporter_.boxes, IsEmpty());
    EXPECT_THAT(losses, ElementsAre(LinkLoss::ClosedByUnit));
    // A request on a link that is already down ends as LinkDown by itself; it does not wait for a
    // reply that cannot come.
    EXPECT_EQ(exchange(command::Send(context_, kUnit, command::Stop())).outcome,
              UnitReply::Outcome::LinkDown);
}

TEST_F(ExchangeOverLoopback, UnacceptedRepliesAreHandedBackUndecoded) {
    connectTo([](const CommandFrame& request, int index) {
        // Error 3, param 7 and value 42 would each leave a visible trace if the reply were
        // processed: a box for the error and 42 in the caller's values.
        CommandFrame reply = ScriptedPeer::EchoReply(request, 3, 7, 42.0f);
        if (index == 0) {
            // The first request gets a wrong magic, the second a correct magic with a count of 0.
            // Either one alone is enough for the reply not to be accepted.
            reply.magic = 0x1234;
        } else {
            reply.count = 0;
        }
        return ScriptedPeer::Reply(reply);
    });
    float values[1] = {5.0f};
    // The final 0 makes this a query, the kind of request whose values are normally copied back,
    // so an unchanged 5.0f below means that the copy was skipped.
    const UnitReply wrongMagic = exchange(ApiExchange(context_, kUnit, 3, 1, 0, values, 1, 0));
    const UnitReply noCount = exchange(ApiExchange(context_, kUnit, 3, 1, 0, values, 1, 0));

    EXPECT_EQ(wrongMagic.frame.magic, 0x1234);
    // The error code is still readable from the frame as it came in, although it was not reported
    // to the operator.
    EXPECT_EQ(wrongMagic.errorCode(), 3);
    EXPECT_EQ(noCount.frame.count, 0);
    EXPECT_EQ(noCount.errorCode(), 3);
    EXPECT_FALSE(wrongMagic.ok());
    EXPECT_FALSE(noCount.ok());
    EXPECT_FLOAT_EQ(values[0], 5.0f);  // no copy-back
    EXPECT_THAT(reporter_.boxes, IsEmpty());
    EXPECT_THAT(reporter_.statuses, IsEmpty());
}

// The run state travels in the unsigned 16-bit param and is printed as signed: -2 goes over the
// wire as 65534 and appears as "Tarlo Status -2".
TEST_F(ExchangeOverLoopback, StatusReplyWritesSignedRunStateEveryTime) {
    connectTo([](const CommandFrame& request, int index) {
        return ScriptedPeer::Reply(
            ScriptedPeer::EchoReply(request, 0, index == 0 ? 40 : static_cast<std::uint16_t>(-2)));
    });
    // Gives the reporter an earlier line without a newline, to show that the status replies add
    // their own entries and leave this one as it was.
    StatusPrintf(reporter_, "Goto sent to %d ", 1);
    const UnitReply first = exchange(command::Send(context_, kUnit, command::GetStatus()));
    exchange(command::Send(context_, kUnit, command::GetStatus()));
    EXPECT_EQ(first.frame.param, 40);
    EXPECT_THAT(reporter_.statuses,
                ElementsAre("Goto sent to 1 ", "Tarlo Status 40\n", "Tarlo Status -2\n"));
}

// Error 4 is reported for both requests, but it does not stop a query from taking over the values.
// The last argument decides: 0 is the query, 1 the action, so 9.5 reaches `queried` while `acted`
// keeps 1.0.
TEST_F(ExchangeOverLoopback, QueryCopiesValuesBackEvenWithAnErrorButActionsDoNot) {
    connectTo([](const CommandFrame& request, int) {
        return ScriptedPeer::Reply(ScriptedPeer::EchoReply(request, 4, 0, 9.5f));
    });
    float queried[1] = {0.0f};
    float acted[1] = {1.0f};
    exchange(ApiExchange(context_, kUnit, 5, 12, 0, queried, 1, 0));
    exchange(ApiExchange(context_, kUnit, 6, 5, 0, acted, 1, 1));
    EXPECT_FLOAT_EQ(queried[0], 9.5f);
    EXPECT_FLOAT_EQ(acted[0], 1.0f);
    EXPECT_THAT(reporter_.boxes,
                ElementsAre("Function 5 12 End of Data\n", "Function 6 5 End of Data\n"));
    EXPECT_EQ(reporter_.boxMessages[0].title, "Unit 3 - localhost");
}

// A unit on an in-memory link, its replies held back until the test lets them go, and the
// reply bound on a clock the test moves.
class UnitLinkTest : public ::testing::Test {
protected:
    // The link is attached before onLost is set on it. With holdReplies on, a request stays
    // waiting until a test calls releaseReplies or delivers bytes of its own.
    UnitLinkTest() {
        net_.attach(context_, kUnit);
        net_.unit(kUnit).holdReplies = true;
        context_.link(kUnit).onLost = [this](LinkLoss loss) { losses_.push_back(loss); };
    }

    // Encodes a reply that the link accepts for the given command. The count of 1 matters even for
    // an action such as Stop, because a reply with a count of 0 is handed back undecoded.
    FrameBytes replyTo(protocol::CommandCode command, float value0 = 0.0f) {
        CommandFrame reply;
        reply.magic = kFrameMagic;
        reply.major = command.major;
        reply.minor = command.minor;
        reply.count = 1;
        reply.values[0] = value0;
        return EncodeFrame(reply);
    }

    test_support::FakeUnitNetwork net_;
    test_support::ManualScheduler clock_;
    test_support::RecordingReporter reporter_;
    ConsoleContext context_{net_, clock_, reporter_};
    std::vector<LinkLoss> losses_;
};

// Replies are matched to requests by order of sending, so a Stop can go out while GetFrame is
// still unanswered. A request is written when Send is called, without anyone awaiting the task,
// which is why the log shows both before the first reply.
TEST_F(UnitLinkTest, RepliesInPiecesArePairedInOrderWithAStopPipelinedBehindASlowRequest) {
    Task<UnitReply> frame = command::Send(context_, kUnit, command::GetFrame());
    const Task<UnitReply> stop = command::Send(context_, kUnit, command::Stop());
    EXPECT_THAT(net_.log(true), ElementsAre("2:GetFrame", "2:Stop"));
    std::vector<std::uint8_t> both;
    for (const FrameBytes& reply :
         {replyTo(command_code::kGetFrame, 77.0f), replyTo(command_code::kStop)}) {
        both.insert(both.end(), reply.begin(), reply.end());
    }
    // Cut across the border between the two replies.
    net_.deliverBytes(kUnit, std::span(both).first(60));
    // 60 bytes are not yet a whole reply. The next 50 finish the first one and begin the second,
    // so the link must keep the surplus for the Stop.
    EXPECT_FALSE(frame.done());
    net_.deliverBytes(kUnit, std::span(both).subspan(60, 50));
    net_.deliverBytes(kUnit, std::span(both).subspan(110));
    std::optional<UnitReply> frameReply = ResultNow(std::move(frame));
    ASSERT_TRUE(frameReply.has_value());
    EXPECT_FLOAT_EQ(frameReply->frame.values[0], 77.0f);
    EXPECT_TRUE(stop.done());
    EXPECT_THAT(losses_, IsEmpty());
}

// Dropping the timed-out request from the queue would hand its late reply to the next request. It
// stays in line instead, takes the late reply when that comes, and is counted in lateReplies().
TEST_F(UnitLinkTest, ATimedOutRequestKeepsItsPlaceAndItsLateReplyIsDropped) {
    Task<UnitReply> late = command::Send(context_, kUnit, command::GetStatus());
    // The reply bound is shorter than the link's silence limit, so the request ends here as Late
    // while the link stays up.
    clock_.advance(kReplyTimeout);
    ASSERT_TRUE(late.done());
    EXPECT_EQ(ResultNow(std::move(late))->outcome, UnitReply::Outcome::Late);
    Task<UnitReply> next = command::Send(context_, kUnit, command::GetFrame());
    net_.releaseReplies(kUnit);  // the late status reply, then the frame
    std::optional<UnitReply> reply = ResultNow(std::move(next));
    ASSERT_TRUE(reply.has_value());
    // The minor number tells the two replies apart: with the status reply taken by mistake, it
    // would not be that of GetFrame.
    EXPECT_EQ(reply->frame.minor, command_code::kGetFrame.minor);
    EXPECT_TRUE(reply->ok());
    EXPECT_TRUE(context_.link(kUnit).isUp());
    EXPECT_EQ(context_.link(kUnit).lateReplies(), 1);
    EXPECT_THAT(reporter_.traces, ElementsAre("Connection broken socket 102 Error\n"));
}

// The silence limit is 5000 ms, counted from the first unanswered request: 3000 + 1999 = 4999 ms
// leaves the link up, and one more millisecond ends it. The second request, sent at 3000 ms, does
// not restart the count.
TEST_F(UnitLinkTest, ALinkSilentBeyondItsLimitIsGivenUpAndEveryWaitingRequestFails) {
    const Task<UnitReply> first = command::Send(context_, kUnit, command::GetStatus());
    clock_.advance(std::chrono::milliseconds(3000));
    const Task<UnitReply> second = command::Send(context_, kUnit, command::GetStatus());
    clock_.advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(context_.link(kUnit).isUp());
    clock_.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(context_.link(kUnit).isUp());
    EXPECT_THAT(losses_, ElementsAre(LinkLoss::Silent));
    EXPECT_TRUE(second.done());
    const std::optional<UnitReply> afterwards =
        ResultNow(command::Send(context_, kUnit, command::Stop()));
    EXPECT_EQ(afterwards->outcome, UnitReply::Outcome::LinkDown);
}

// On one time line: the reply comes at 800 ms, GetFrame goes out at 4800, ten bytes arrive at
// 7800, and the link is given up at 12800. Counting the idle time would have ended it at 5800,
// counting from the request at 9800.
TEST_F(UnitLinkTest, SilenceIsCountedFromTheLastByteAndNeverWhileNothingWaits) {
    Task<UnitReply> status = command::Send(context_, kUnit, command::GetStatus());
    clock_.advance(std::chrono::milliseconds(800));
    net_.releaseReplies(kUnit);
    ASSERT_TRUE(status.done());
    // Nothing waits for four seconds: no silence is counted.
    clock_.advance(std::chrono::milliseconds(4000));
    const Task<UnitReply> frame = command::Send(context_, kUnit, command::GetFrame());
    clock_.advance(std::chrono::milliseconds(3000));
    const FrameBytes reply = replyTo(command_code::kGetFrame);
    // Ten bytes are only part of a reply and do not complete the request, yet they restart the
    // silence count.
    net_.deliverBytes(kUnit, std::span(reply).first(10));
    clock_.advance(std::chrono::milliseconds(4999));
    EXPECT_TRUE(context_.link(kUnit).isUp());
    clock_.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(context_.link(kUnit).isUp());
    EXPECT_THAT(losses_, ElementsAre(LinkLoss::Silent));
}

// Once the status reply has been taken, nothing is waiting and further bytes belong to no request.
// The link cannot tell where the next frame would start, so it gives up, even for a single byte.
TEST_F(UnitLinkTest, BytesThatAnswerNoWaitingRequestLoseTheFraming) {
    const struct Case {
        const char* name;
        std::vector<std::uint8_t> extra;
    } cases[] = {
        {"a whole extra frame",
         [] {
             // A default CommandFrame, encoded, decoded and encoded again. It is a full frame in
             // length, so this case does not depend on a partial read.
             const CommandFrame garbage = DecodeFrame(EncodeFrame(CommandFrame{}));
             const FrameBytes bytes = EncodeFrame(garbage);
             return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
         }()},
        {"one extra byte", {0x42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the link is attached again, so that the check below sees this case alone.
        // The onLost handler set in the fixture's constructor still reports for the new link.
        losses_.clear();
        net_.attach(context_, kUnit);
        net_.unit(kUnit).holdReplies = true;
        Task<UnitReply> status = command::Send(context_, kUnit, command::GetStatus());
        net_.releaseReplies(kUnit);
        net_.deliverBytes(kUnit, c.extra);
        EXPECT_THAT(losses_, ElementsAre(LinkLoss::FramingLost));
        EXPECT_FALSE(context_.link(kUnit).isUp());
    }
}

// Order alone does not settle a match: the reply's command must also be that of the oldest waiting
// request. Otherwise the status request would end with a frame reply carrying 123.
TEST_F(UnitLinkTest, AReplyForAnotherCommandLosesTheFraming) {
    Task<UnitReply> status = command::Send(context_, kUnit, command::GetStatus());
    Task<UnitReply> frame = command::Send(context_, kUnit, command::GetFrame());
    // One reply too many earlier on: the GetFrame reply arrives for the GetStatus.
    net_.deliverBytes(kUnit, replyTo(command_code::kGetFrame, 123.0f));
    EXPECT_THAT(losses_, ElementsAre(LinkLoss::FramingLost));
    const std::optional<UnitReply> statusReply = ResultNow(std::move(status));
    EXPECT_EQ(statusReply->outcome, UnitReply::Outcome::LinkDown);
}

// The status poll's way: the frame is asked for the moment the status reply is handed out.
Task<UnitReply> StatusThenFrame(ConsoleContext* context) {
    const UnitReply status = co_await command::Send(*context, kUnit, command::GetStatus());
    EXPECT_EQ(status.outcome, UnitReply::Outcome::LinkDown);
    co_return co_await command::Send(*context, kUnit, command::GetFrame());
}

TEST_F(UnitLinkTest, AReplySentBeforeItsRequestWasWrittenLosesTheFraming) {
    Task<UnitReply> frame = StatusThenFrame(&context_);
    // A frame reply in the same piece as the status reply: the unit sent it before the console
    // had asked for the frame.
    std::vector<std::uint8_t> both;
    for (const FrameBytes& reply :
         {replyTo(command_code::kGetStatus), replyTo(command_code::kGetFrame, 123.0f)}) {
        both.insert(both.end(), reply.begin(), reply.end());
    }
    net_.deliverBytes(kUnit, both);
    EXPECT_THAT(losses_, ElementsAre(LinkLoss::FramingLost));
    const std::optional<UnitReply> frameReply = ResultNow(std::move(frame));
    ASSERT_TRUE(frameReply.has_value());
    EXPECT_EQ(frameReply->outcome, UnitReply::Outcome::LinkDown);
    EXPECT_THAT(net_.log(true), ElementsAre("2:GetStatus"));
}

// The text shows the index plus one: 10 becomes 11, and 0xFFFF, which is -1 as a signed 16-bit
// number, becomes 0. This ends with a status line and no box.
TEST(ApiExchange, UnitBeyondTheTableIsAnIllegalDestination) {
    test_support::FakeUnitNetwork network;
    test_support::ManualScheduler clock;
    test_support::RecordingReporter reporter;
    ConsoleContext context(network, clock, reporter);
    const struct {
        std::uint16_t unit;
        const char* text;
    } cases[] = {{0xFFFF, "Illegal destination api 0"}, {10, "Illegal destination api 11"}};
    for (const auto& c : cases) {
        // Both cases use the same reporter, so the first case's line has to go before the second
        // is checked.
        reporter.clear();
        const std::optional<UnitReply> reply =
            ResultNow(ApiExchange(context, c.unit, 1, 0, 0, {}, 0, 1));
        EXPECT_EQ(reply->outcome, UnitReply::Outcome::NoSuchUnit);
        EXPECT_EQ(reply->errorCode(), protocol::error_code::kIllegalDestination);
        EXPECT_THAT(reporter.statuses, ElementsAre(c.text));
        EXPECT_THAT(reporter.boxes, IsEmpty());
    }
}

// Index 0 is inside the unit table but has no link. The outcome is the same as for a link that
// broke, and the trace shows -1 as the socket.
TEST(ApiExchange, UnitWithoutALinkIsABrokenConnection) {
    test_support::FakeUnitNetwork network;
    test_support::ManualScheduler clock;
    test_support::RecordingReporter reporter;
    ConsoleContext context(network, clock, reporter);
    const std::optional<UnitReply> reply = ResultNow(command::Send(context, 0, command::Stop()));
    EXPECT_EQ(reply->outcome, UnitReply::Outcome::LinkDown);
    EXPECT_EQ(reply->errorCode(), protocol::error_code::kConnectionBroken);
    EXPECT_THAT(reporter.traces, ElementsAre("Connection broken socket -1 Error\n"));
}

// Codes 6 and 9 share one text. A code without a text of its own falls back to "Error" and its
// number, sign included, as -4 shows. The 1 and 5 are the function's major and minor numbers.
TEST(UnitErrorText, EveryCodeHasItsReport) {
    const struct {
        std::int16_t error;
        const char* text;
    } cases[] = {
        {1, "Function 1 5 Bad Major\n"},
        {2, "Function 1 5 Bad Minor\n"},
        {3, "Function 1 5 Illegal run state\n"},
        {4, "Function 1 5 End of Data\n"},
        {5, "Function 1 5 No Target Tracking\n"},
        {6, "Function 1 5 Not Done\n"},
        {9, "Function 1 5 Not Done\n"},
        {7, "Function 1 5 Error 7\n"},
        {8, "Function 1 5 Error 8\n"},
        {13, "Function 1 5 Error 13\n"},
        {17, "Function 1 5 Error 17\n"},
        {-4, "Function 1 5 Error -4\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnitErrorText(1, 5, c.error), c.text) << c.error;
    }
}

}  // namespace
}  // namespace orvanta

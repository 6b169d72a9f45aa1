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

constexpr int kUnit = 2;

// Unit 3 (index 2) connected over loopback to a scripted peer, through the console's real
// network; the bounds run on a clock the test moves.
class ExchangeOverLoopback : public ::testing::Test {
protected:
    void connectTo(ScriptedPeer::Script script) {
        peer_ = std::make_unique<ScriptedPeer>(std::move(script));
        ASSERT_TRUE(test_support::ConnectOverLoopback(context_, kUnit, peer_->port()));
    }

    void echoEverything() {
        connectTo([](const CommandFrame& request, int) {
            return ScriptedPeer::Reply(ScriptedPeer::EchoReply(request));
        });
    }

    CommandFrame exchange(Task<CommandFrame> task) {
        const std::optional<CommandFrame> reply = ResultAfterEvents(std::move(task));
        EXPECT_TRUE(reply.has_value()) << "the exchange did not end";
        return reply.value_or(CommandFrame{});
    }

    platform::QtUnitNetwork network_;
    test_support::ManualScheduler clock_;
    test_support::RecordingReporter reporter_;
    ConsoleContext context_{network_, clock_, reporter_};
    std::unique_ptr<ScriptedPeer> peer_;
};

struct ExpectedRequest {
    const char* name;
    std::function<Task<CommandFrame>(ConsoleContext&)> send;
    protocol::CommandCode command;
    std::uint16_t count;
    std::uint8_t flag;
    std::uint16_t param;
    float value0;  // what slot 0 carries: supplied, or left by an earlier request
};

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

TEST_F(ExchangeOverLoopback, EveryCatalogueCommandSendsItsExactFrame) {
    echoEverything();
    using namespace command;
    constexpr std::uint8_t kQuery = protocol::kQueryFlag;
    constexpr std::uint8_t kAction = protocol::kActionFlag;
    // In sending order: slot 0 keeps the last supplied value until another value is supplied.
    const std::vector<ExpectedRequest> table = {
        {.name = "GetVersion",
         .send = [](auto& c) { return GetVersion(c, kUnit); },
         .command = command_code::kGetVersion,
         .count = 1,
         .flag = kQuery,
         .param = 0,
         .value0 = 0.0f},
        {.name = "Stop",
         .send = [](auto& c) { return Stop(c, kUnit); },
         .command = command_code::kStop,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 0.0f},
        {.name = "GotoFrame",
         .send = [](auto& c) { return GotoFrame(c, kUnit, 250.0f); },
         .command = command_code::kGotoFrame,
         .count = 1,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "GetFrame",
         .send = [](auto& c) { return GetFrame(c, kUnit); },
         .command = command_code::kGetFrame,
         .count = 1,
         .flag = kQuery,
         .param = 0,
         .value0 = 250.0f},
        {.name = "Shoot",
         .send = [](auto& c) { return Shoot(c, kUnit); },
         .command = command_code::kShoot,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "ForwardRun",
         .send = [](auto& c) { return ForwardRun(c, kUnit); },
         .command = command_code::kForwardRun,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "BackwardRun",
         .send = [](auto& c) { return BackwardRun(c, kUnit); },
         .command = command_code::kBackwardRun,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "Goto",
         .send = [](auto& c) { return Goto(c, kUnit); },
         .command = command_code::kGoto,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "BrowseMode",
         .send = [](auto& c) { return BrowseMode(c, kUnit); },
         .command = command_code::kBrowseMode,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "Expose",
         .send = [](auto& c) { return Expose(c, kUnit); },
         .command = command_code::kExpose,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "GetGotoTime",
         .send = [](auto& c) { return GetGotoTime(c, kUnit); },
         .command = command_code::kGetGotoTime,
         .count = 1,
         .flag = kQuery,
         .param = 0,
         .value0 = 250.0f},
        {.name = "GetStatus",
         .send = [](auto& c) { return GetStatus(c, kUnit); },
         .command = command_code::kGetStatus,
         .count = 0,
         .flag = kAction,
         .param = 0,
         .value0 = 250.0f},
        {.name = "GetMoveStart",
         .send = [](auto& c) { return GetMoveStart(c, kUnit); },
         .command = command_code::kGetMoveStart,
         .count = 1,
         .flag = kQuery,
         .param = 0,
         .value0 = 250.0f},
        {.name = "GetMoveEnd",
         .send = [](auto& c) { return GetMoveEnd(c, kUnit); },
         .command = command_code::kGetMoveEnd,
         .count = 1,
         .flag = kQuery,
         .param = 0,
         .value0 = 250.0f},
        {.name = "SetSpeed",
         .send = [](auto& c) { return SetSpeed(c, kUnit, 0.8f); },
         .command = command_code::kSetSpeed,
         .count = 1,
         .flag = kAction,
         .param = 0,
         .value0 = 0.8f},
        {.name = "BrowseSpeed",
         .send = [](auto& c) { return BrowseSpeed(c, kUnit, protocol::kAllUnitsParam, -1.0f); },
         .command = command_code::kBrowseSpeed,
         .count = 1,
         .flag = kAction,
         .param = protocol::kAllUnitsParam,
         .value0 = -1.0f},
        {.name = "GetFrame after BrowseSpeed",
         .send = [](auto& c) { return GetFrame(c, kUnit); },
         .command = command_code::kGetFrame,
         .count = 1,
         .flag = kQuery,
         .param = 0,
         .value0 = -1.0f},
    };
    for (const ExpectedRequest& expected : table) {
        EXPECT_EQ(exchange(expected.send(context_)).error, 0) << expected.name;
    }
    const std::vector<FrameBytes> sent = peer_->requests();
    ASSERT_EQ(sent.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(sent[i], RequestBytes(table[i])) << table[i].name;
    }
    EXPECT_THAT(reporter_.boxes, IsEmpty());
}

TEST_F(ExchangeOverLoopback, ReplyArrivingInOneBytePiecesIsOneReply) {
    connectTo([](const CommandFrame& request, int) {
        return ScriptedPeer::Reply(ScriptedPeer::EchoReply(request, 0, 0, 1.10f), 1);
    });
    const CommandFrame first = exchange(command::GetVersion(context_, kUnit));
    const CommandFrame second = exchange(command::GetFrame(context_, kUnit));
    EXPECT_EQ(first.major, 0);
    EXPECT_FLOAT_EQ(first.values[0], 1.10f);
    EXPECT_EQ(second.major, 3);
    EXPECT_EQ(second.minor, 6);
    EXPECT_EQ(second.error, 0);
}

TEST_F(ExchangeOverLoopback, UnitClosingMidReplyBreaksTheExchangeAndTakesTheLinkDown) {
    connectTo([](const CommandFrame& request, int) {
        ScriptedPeer::Answer answer = ScriptedPeer::Reply(ScriptedPeer::EchoReply(request), 40);
        answer.pieces.resize(1);
        answer.close = true;
        return answer;
    });
    std::vector<LinkLoss> losses;
    context_.link(kUnit).onLost = [&](LinkLoss loss) { losses.push_back(loss); };
    const CommandFrame reply = exchange(command::Stop(context_, kUnit));
    EXPECT_EQ(reply.error, protocol::error_code::kConnectionBroken);
    EXPECT_THAT(reporter_.boxes, IsEmpty());
    EXPECT_THAT(losses, ElementsAre(LinkLoss::ClosedByUnit));
    EXPECT_EQ(exchange(command::Stop(context_, kUnit)).error,
              protocol::error_code::kConnectionBroken);
}

TEST_F(ExchangeOverLoopback, UnacceptedRepliesAreHandedBackUndecoded) {
    connectTo([](const CommandFrame& request, int index) {
        CommandFrame reply = ScriptedPeer::EchoReply(request, 3, 7, 42.0f);
        if (index == 0) {
            reply.magic = 0x1234;
        } else {
            reply.count = 0;
        }
        return ScriptedPeer::Reply(reply);
    });
    float values[1] = {5.0f};
    const CommandFrame wrongMagic = exchange(ApiExchange(context_, kUnit, 3, 1, 0, values, 1, 0));
    const CommandFrame noCount = exchange(ApiExchange(context_, kUnit, 3, 1, 0, values, 1, 0));

    EXPECT_EQ(wrongMagic.magic, 0x1234);
    EXPECT_EQ(wrongMagic.error, 3);
    EXPECT_EQ(noCount.count, 0);
    EXPECT_EQ(noCount.error, 3);
    EXPECT_FALSE(IsSuccessfulReply(wrongMagic));
    EXPECT_FALSE(IsSuccessfulReply(noCount));
    EXPECT_FLOAT_EQ(values[0], 5.0f);  // no copy-back
    EXPECT_THAT(reporter_.boxes, IsEmpty());
    EXPECT_THAT(reporter_.statuses, IsEmpty());
}

TEST_F(ExchangeOverLoopback, StatusReplyWritesSignedRunStateEveryTime) {
    connectTo([](const CommandFrame& request, int index) {
        return ScriptedPeer::Reply(
            ScriptedPeer::EchoReply(request, 0, index == 0 ? 40 : static_cast<std::uint16_t>(-2)));
    });
    StatusPrintf(reporter_, "Goto sent to %d ", 1);
    const CommandFrame first = exchange(command::GetStatus(context_, kUnit));
    exchange(command::GetStatus(context_, kUnit));
    EXPECT_EQ(first.param, 40);
    EXPECT_THAT(reporter_.statuses,
                ElementsAre("Goto sent to 1 ", "Tarlo Status 40\n", "Tarlo Status -2\n"));
}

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
    UnitLinkTest() {
        net_.attach(context_, kUnit);
        net_.unit(kUnit).holdReplies = true;
        context_.link(kUnit).onLost = [this](LinkLoss loss) { losses_.push_back(loss); };
    }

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

TEST_F(UnitLinkTest, RepliesInPiecesArePairedInOrderWithAStopPipelinedBehindASlowRequest) {
    Task<CommandFrame> frame = command::GetFrame(context_, kUnit);
    const Task<CommandFrame> stop = command::Stop(context_, kUnit);
    EXPECT_THAT(net_.log(true), ElementsAre("2:GetFrame", "2:Stop"));
    std::vector<std::uint8_t> both;
    for (const FrameBytes& reply :
         {replyTo(command_code::kGetFrame, 77.0f), replyTo(command_code::kStop)}) {
        both.insert(both.end(), reply.begin(), reply.end());
    }
    // Cut across the border between the two replies.
    net_.deliverBytes(kUnit, std::span(both).first(60));
    EXPECT_FALSE(frame.done());
    net_.deliverBytes(kUnit, std::span(both).subspan(60, 50));
    net_.deliverBytes(kUnit, std::span(both).subspan(110));
    std::optional<CommandFrame> frameReply = ResultNow(std::move(frame));
    ASSERT_TRUE(frameReply.has_value());
    EXPECT_FLOAT_EQ(frameReply->values[0], 77.0f);
    EXPECT_TRUE(stop.done());
    EXPECT_THAT(losses_, IsEmpty());
}

TEST_F(UnitLinkTest, ATimedOutRequestKeepsItsPlaceAndItsLateReplyIsDropped) {
    const Task<CommandFrame> late = command::GetStatus(context_, kUnit);
    clock_.advance(kReplyTimeout);
    ASSERT_TRUE(late.done());
    Task<CommandFrame> next = command::GetFrame(context_, kUnit);
    net_.releaseReplies(kUnit);  // the late status reply, then the frame
    std::optional<CommandFrame> reply = ResultNow(std::move(next));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->minor, command_code::kGetFrame.minor);
    EXPECT_EQ(reply->error, 0);
    EXPECT_TRUE(context_.link(kUnit).isUp());
    EXPECT_EQ(context_.link(kUnit).lateReplies(), 1);
    EXPECT_THAT(reporter_.traces, ElementsAre("Connection broken socket 102 Error\n"));
}

TEST_F(UnitLinkTest, ALinkSilentBeyondItsLimitIsGivenUpAndEveryWaitingRequestFails) {
    const Task<CommandFrame> first = command::GetStatus(context_, kUnit);
    clock_.advance(std::chrono::milliseconds(3000));
    const Task<CommandFrame> second = command::GetStatus(context_, kUnit);
    clock_.advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(context_.link(kUnit).isUp());
    clock_.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(context_.link(kUnit).isUp());
    EXPECT_THAT(losses_, ElementsAre(LinkLoss::Silent));
    EXPECT_TRUE(second.done());
    const std::optional<CommandFrame> afterwards = ResultNow(command::Stop(context_, kUnit));
    EXPECT_EQ(afterwards->error, protocol::error_code::kConnectionBroken);
}

TEST_F(UnitLinkTest, SilenceIsCountedFromTheLastByteAndNeverWhileNothingWaits) {
    Task<CommandFrame> status = command::GetStatus(context_, kUnit);
    clock_.advance(std::chrono::milliseconds(800));
    net_.releaseReplies(kUnit);
    ASSERT_TRUE(status.done());
    // Nothing waits for four seconds: no silence is counted.
    clock_.advance(std::chrono::milliseconds(4000));
    const Task<CommandFrame> frame = command::GetFrame(context_, kUnit);
    clock_.advance(std::chrono::milliseconds(3000));
    const FrameBytes reply = replyTo(command_code::kGetFrame);
    net_.deliverBytes(kUnit, std::span(reply).first(10));
    clock_.advance(std::chrono::milliseconds(4999));
    EXPECT_TRUE(context_.link(kUnit).isUp());
    clock_.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(context_.link(kUnit).isUp());
    EXPECT_THAT(losses_, ElementsAre(LinkLoss::Silent));
}

TEST_F(UnitLinkTest, BytesThatAnswerNoWaitingRequestLoseTheFraming) {
    const struct Case {
        const char* name;
        std::vector<std::uint8_t> extra;
    } cases[] = {
        {"a whole extra frame",
         [] {
             const CommandFrame garbage = DecodeFrame(EncodeFrame(CommandFrame{}));
             const FrameBytes bytes = EncodeFrame(garbage);
             return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
         }()},
        {"one extra byte", {0x42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        losses_.clear();
        net_.attach(context_, kUnit);
        net_.unit(kUnit).holdReplies = true;
        Task<CommandFrame> status = command::GetStatus(context_, kUnit);
        net_.releaseReplies(kUnit);
        net_.deliverBytes(kUnit, c.extra);
        EXPECT_THAT(losses_, ElementsAre(LinkLoss::FramingLost));
        EXPECT_FALSE(context_.link(kUnit).isUp());
    }
}

TEST_F(UnitLinkTest, AReplyForAnotherCommandLosesTheFraming) {
    Task<CommandFrame> status = command::GetStatus(context_, kUnit);
    Task<CommandFrame> frame = command::GetFrame(context_, kUnit);
    // One reply too many earlier on: the GetFrame reply arrives for the GetStatus.
    net_.deliverBytes(kUnit, replyTo(command_code::kGetFrame, 123.0f));
    EXPECT_THAT(losses_, ElementsAre(LinkLoss::FramingLost));
    const std::optional<CommandFrame> statusReply = ResultNow(std::move(status));
    EXPECT_EQ(statusReply->error, protocol::error_code::kConnectionBroken);
}

// The status poll's way: the frame is asked for the moment the status reply is handed out.
Task<CommandFrame> StatusThenFrame(ConsoleContext& context) {
    const CommandFrame status = co_await command::GetStatus(context, kUnit);
    EXPECT_EQ(status.error, protocol::error_code::kConnectionBroken);
    co_return co_await command::GetFrame(context, kUnit);
}

TEST_F(UnitLinkTest, AReplySentBeforeItsRequestWasWrittenLosesTheFraming) {
    Task<CommandFrame> frame = StatusThenFrame(context_);
    // A frame reply in the same piece as the status reply: the unit sent it before the console
    // had asked for the frame.
    std::vector<std::uint8_t> both;
    for (const FrameBytes& reply :
         {replyTo(command_code::kGetStatus), replyTo(command_code::kGetFrame, 123.0f)}) {
        both.insert(both.end(), reply.begin(), reply.end());
    }
    net_.deliverBytes(kUnit, both);
    EXPECT_THAT(losses_, ElementsAre(LinkLoss::FramingLost));
    const std::optional<CommandFrame> frameReply = ResultNow(std::move(frame));
    ASSERT_TRUE(frameReply.has_value());
    EXPECT_EQ(frameReply->error, protocol::error_code::kConnectionBroken);
    EXPECT_THAT(net_.log(true), ElementsAre("2:GetStatus"));
}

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
        reporter.clear();
        const std::optional<CommandFrame> reply =
            ResultNow(ApiExchange(context, c.unit, 1, 0, 0, {}, 0, 1));
        EXPECT_EQ(reply->error, protocol::error_code::kIllegalDestination);
        EXPECT_THAT(reporter.statuses, ElementsAre(c.text));
        EXPECT_THAT(reporter.boxes, IsEmpty());
    }
}

TEST(ApiExchange, UnitWithoutALinkIsABrokenConnection) {
    test_support::FakeUnitNetwork network;
    test_support::ManualScheduler clock;
    test_support::RecordingReporter reporter;
    ConsoleContext context(network, clock, reporter);
    const std::optional<CommandFrame> reply = ResultNow(command::Stop(context, 0));
    EXPECT_EQ(reply->error, protocol::error_code::kConnectionBroken);
    EXPECT_THAT(reporter.traces, ElementsAre("Connection broken socket -1 Error\n"));
}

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

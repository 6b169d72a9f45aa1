#include "unitlink/api_exchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/simulated_units.h"
#include "unitlink/command_catalogue.h"
#include "unitlink/posix_socket_layer.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::RecordingReporter;
using testing::ScriptedPeer;

constexpr int kUnit = 2;

// Unit 3 (index 2) connected over loopback to a scripted peer.
class ExchangeOverLoopback : public ::testing::Test {
protected:
    void connectTo(ScriptedPeer::Script script) {
        peer_ = std::make_unique<ScriptedPeer>(std::move(script));
        ASSERT_TRUE(testing::ConnectOverLoopback(context_, kUnit, peer_->port()));
    }

    void echoEverything() {
        connectTo([](const CommandFrame& request, int) {
            return ScriptedPeer::Reply(ScriptedPeer::EchoReply(request));
        });
    }

    ~ExchangeOverLoopback() override { testing::CloseUnitSockets(context_); }

    PosixSocketLayer layer_;
    RecordingReporter reporter_;
    ConsoleContext context_{layer_, reporter_};
    std::unique_ptr<ScriptedPeer> peer_;
};

struct ExpectedRequest {
    const char* name;
    std::function<CommandFrame(ConsoleContext&)> send;
    std::uint16_t major, minor, count;
    std::uint8_t flag;
    std::uint16_t param;
    float value0;  // what slot 0 carries: supplied, or left by an earlier request
};

FrameBytes RequestBytes(const ExpectedRequest& expected) {
    CommandFrame frame;
    frame.magic = kFrameMagic;
    frame.major = expected.major;
    frame.minor = expected.minor;
    frame.count = expected.count;
    frame.flag = expected.flag;
    frame.param = expected.param;
    frame.values[0] = expected.value0;
    return EncodeFrame(frame);
}

TEST_F(ExchangeOverLoopback, EveryCatalogueCommandSendsItsExactFrame) {
    echoEverything();
    using namespace command;
    // In sending order: slot 0 keeps the last supplied value until another value is supplied.
    const std::vector<ExpectedRequest> table = {
        {"GetVersion", [](auto& c) { return GetVersion(c, kUnit); }, 0, 0, 1, 0, 0, 0.0f},
        {"Stop", [](auto& c) { return Stop(c, kUnit); }, 1, 0, 0, 1, 0, 0.0f},
        {"GotoFrame", [](auto& c) { return GotoFrame(c, kUnit, 250.0f); }, 2, 0, 1, 1, 0, 250.0f},
        {"GetFrame", [](auto& c) { return GetFrame(c, kUnit); }, 3, 6, 1, 0, 0, 250.0f},
        {"Shoot", [](auto& c) { return Shoot(c, kUnit); }, 1, 1, 0, 1, 0, 250.0f},
        {"ForwardRun", [](auto& c) { return ForwardRun(c, kUnit); }, 1, 2, 0, 1, 0, 250.0f},
        {"BackwardRun", [](auto& c) { return BackwardRun(c, kUnit); }, 1, 3, 0, 1, 0, 250.0f},
        {"Goto", [](auto& c) { return Goto(c, kUnit); }, 1, 5, 0, 1, 0, 250.0f},
        {"BrowseMode", [](auto& c) { return BrowseMode(c, kUnit); }, 1, 6, 0, 1, 0, 250.0f},
        {"Expose", [](auto& c) { return Expose(c, kUnit); }, 1, 9, 0, 1, 0, 250.0f},
        {"GetGotoTime", [](auto& c) { return GetGotoTime(c, kUnit); }, 2, 10, 1, 0, 0, 250.0f},
        {"GetStatus", [](auto& c) { return GetStatus(c, kUnit); }, 3, 1, 0, 1, 0, 250.0f},
        {"GetMoveStart", [](auto& c) { return GetMoveStart(c, kUnit); }, 5, 12, 1, 0, 0, 250.0f},
        {"GetMoveEnd", [](auto& c) { return GetMoveEnd(c, kUnit); }, 5, 13, 1, 0, 0, 250.0f},
        {"SetSpeed", [](auto& c) { return SetSpeed(c, kUnit, 0.8f); }, 6, 5, 1, 1, 0, 0.8f},
        {"BrowseSpeed", [](auto& c) { return BrowseSpeed(c, kUnit, protocol::kAllUnitsParam, -1.0f); }, 6, 6,
         1, 1, 0xFFFF, -1.0f},
        {"GetFrame after BrowseSpeed", [](auto& c) { return GetFrame(c, kUnit); }, 3, 6, 1, 0, 0,
         -1.0f},
    };
    for (const ExpectedRequest& expected : table) {
        const CommandFrame reply = expected.send(context_);
        EXPECT_EQ(reply.error, 0) << expected.name;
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
    const CommandFrame first = command::GetVersion(context_, kUnit);
    const CommandFrame second = command::GetFrame(context_, kUnit);
    EXPECT_EQ(first.major, 0);
    EXPECT_FLOAT_EQ(first.values[0], 1.10f);
    EXPECT_EQ(second.major, 3);
    EXPECT_EQ(second.minor, 6);
    EXPECT_EQ(second.error, 0);
}

TEST_F(ExchangeOverLoopback, SilentUnitBreaksTheConnectionOnceAndLaterExchangesFailAtOnce) {
    connectTo([](const CommandFrame&, int) { return ScriptedPeer::Silence(); });
    context_.replyTimeout = std::chrono::milliseconds(100);
    std::vector<int> lostUnits;
    context_.connectionLost = [&](int unit) { lostUnits.push_back(unit); };

    const CommandFrame first = command::GetStatus(context_, kUnit);
    const CommandFrame second = command::GetStatus(context_, kUnit);

    EXPECT_EQ(first.error, protocol::error_code::kConnectionBroken);
    EXPECT_EQ(second.error, protocol::error_code::kConnectionBroken);
    // The second request never reaches the unit: a late answer to the first could otherwise
    // be taken for the answer to the second.
    EXPECT_EQ(peer_->requests().size(), 1u);
    const std::string broken = "Connection broken socket " +
                               std::to_string(context_.unitTable.units[kUnit].socket) + " Error\n";
    EXPECT_THAT(reporter_.traces, ElementsAre(broken, broken));
    EXPECT_THAT(reporter_.boxes, IsEmpty());
    EXPECT_THAT(lostUnits, ElementsAre(kUnit, kUnit));
    // The unit keeps its slot and its connected mark until the operator acts.
    EXPECT_EQ(context_.unitTable.units[kUnit].connected, 1);
}

TEST_F(ExchangeOverLoopback, UnitClosingMidReplyGivesConnectionBroken) {
    connectTo([](const CommandFrame& request, int) {
        ScriptedPeer::Answer answer = ScriptedPeer::Reply(ScriptedPeer::EchoReply(request), 40);
        answer.pieces.resize(1);
        answer.close = true;
        return answer;
    });
    const CommandFrame reply = command::Stop(context_, kUnit);
    EXPECT_EQ(reply.error, protocol::error_code::kConnectionBroken);
    EXPECT_THAT(reporter_.boxes, IsEmpty());
    EXPECT_EQ(command::Stop(context_, kUnit).error, protocol::error_code::kConnectionBroken);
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
    const CommandFrame wrongMagic = ApiExchange(context_, kUnit, 3, 1, 0, values, 1, 0);
    const CommandFrame noCount = ApiExchange(context_, kUnit, 3, 1, 0, values, 1, 0);

    EXPECT_EQ(wrongMagic.magic, 0x1234);
    EXPECT_EQ(wrongMagic.error, 3);
    EXPECT_EQ(noCount.count, 0);
    EXPECT_EQ(noCount.error, 3);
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
    const CommandFrame first = command::GetStatus(context_, kUnit);
    command::GetStatus(context_, kUnit);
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
    ApiExchange(context_, kUnit, 5, 12, 0, queried, 1, 0);
    ApiExchange(context_, kUnit, 6, 5, 0, acted, 1, 1);
    EXPECT_FLOAT_EQ(queried[0], 9.5f);
    EXPECT_FLOAT_EQ(acted[0], 1.0f);
    EXPECT_THAT(reporter_.boxes,
                ElementsAre("Function 5 12 End of Data\n", "Function 6 5 End of Data\n"));
}

TEST_F(ExchangeOverLoopback, ExchangeNestedInsideAMessageBoxLeavesTheOuterReplyAlone) {
    connectTo([](const CommandFrame& request, int index) {
        // The outer command fails; the nested status poll succeeds with other values.
        if (index == 0) {
            return ScriptedPeer::Reply(ScriptedPeer::EchoReply(request, 6, 11, 7.0f));
        }
        return ScriptedPeer::Reply(ScriptedPeer::EchoReply(request, 0, 3, 99.0f));
    });
    CommandFrame nested;
    reporter_.whileBoxOpen = [&] { nested = command::GetFrame(context_, kUnit); };
    float values[1] = {0.0f};

    const CommandFrame outer = ApiExchange(context_, kUnit, 5, 13, 0, values, 1, 0);

    EXPECT_EQ(nested.major, 3);
    EXPECT_FLOAT_EQ(nested.values[0], 99.0f);
    EXPECT_EQ(outer.major, 5);
    EXPECT_EQ(outer.minor, 13);
    EXPECT_EQ(outer.error, 6);
    EXPECT_EQ(outer.param, 11);
    EXPECT_FLOAT_EQ(values[0], 7.0f);
}

TEST(ApiExchange, UnitBeyondTheTableIsAnIllegalDestination) {
    testing::RecordingReporter reporter;
    PosixSocketLayer layer;
    ConsoleContext context(layer, reporter);
    const struct {
        std::uint16_t unit;
        const char* text;
    } cases[] = {{0xFFFF, "Illegal destination api 0"}, {10, "Illegal destination api 11"}};
    for (const auto& c : cases) {
        reporter.clear();
        const CommandFrame reply = ApiExchange(context, c.unit, 1, 0, 0, {}, 0, 1);
        EXPECT_EQ(reply.error, protocol::error_code::kIllegalDestination);
        EXPECT_THAT(reporter.statuses, ElementsAre(c.text));
        EXPECT_THAT(reporter.boxes, IsEmpty());
    }
}

TEST(ApiExchange, UnitWithoutASocketIsABrokenConnection) {
    testing::RecordingReporter reporter;
    PosixSocketLayer layer;
    layer.startup();
    ConsoleContext context(layer, reporter);
    const CommandFrame reply = command::Stop(context, 0);
    EXPECT_EQ(reply.error, protocol::error_code::kConnectionBroken);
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

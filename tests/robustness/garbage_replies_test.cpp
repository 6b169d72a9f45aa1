#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "protocol/protocol.h"
#include "tests/support/console_on_simulator.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/task_result.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"

namespace orvanta::test_support {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

FrameBytes StatusReplyBytes(std::uint16_t magic, std::uint16_t count, std::int16_t error) {
    CommandFrame reply;
    reply.magic = magic;
    reply.major = protocol::command_code::kGetStatus.major;
    reply.minor = protocol::command_code::kGetStatus.minor;
    reply.count = count;
    reply.error = error;
    reply.param = 7;
    return EncodeFrame(reply);
}

FrameBytes RandomBytes() {
    std::mt19937 random(85);
    FrameBytes bytes;
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    bytes[0] = 0x55;  // whatever the generator gives, never the magic
    return bytes;
}

ScriptedPeer::Answer Version(const CommandFrame& request) {
    return ScriptedPeer::Reply(ScriptedPeer::EchoReply(request, 0, 0, 1.10f));
}

// A frame that is no valid reply, and whether it still answers the request it came for.
struct Garbage {
    const char* name;
    FrameBytes bytes;
    bool answersTheRequest;
};

void PrintTo(const Garbage& garbage, std::ostream* out) {
    *out << garbage.name;
}

// A peer on the unit's port answers its first status request with garbage; a reply that still
// echoes its command is handed back as it came (and never shown as a state), anything else
// loses the link's framing: the unit is lost, and no later reply is taken for another command's.
class GarbageReplies : public ::testing::TestWithParam<Garbage> {
protected:
    void SetUp() override { ASSERT_TRUE(console_.start()); }

    ConsoleOnSimulator console_;
    ConsoleHarness& harness_ = console_.harness;
};

TEST_P(GarbageReplies, IsNeverShownAsAStateNorTakenForTheNextReply) {
    const Garbage& garbage = GetParam();
    ScriptedPeer peer([&garbage](const CommandFrame& request, int index) {
        if (index == 0) {
            return Version(request);
        }
        if (index == 1) {
            return ScriptedPeer::Answer{{{garbage.bytes.begin(), garbage.bytes.end()}}};
        }
        return ScriptedPeer::Reply(ScriptedPeer::EchoReply(request, 0, 0, 42.0f));
    });
    ASSERT_TRUE(console_.openUnit(0, peer.port()));
    harness_.stripView.statusButtons[0] = "HHB State";

    console_.poll();
    const std::optional<UnitReply> next =
        ResultAfterEvents(command::Send(harness_.context, 0, command::GetMoveEnd()));

    // The garbage carries run state 7 (or whatever the bytes say): never shown.
    EXPECT_EQ(harness_.stripView.statusButtons[0], "HHB State");
    EXPECT_EQ(harness_.context.unitTable.units[0].runState, kRunStateNotPolled);
    ASSERT_TRUE(next.has_value());
    if (garbage.answersTheRequest) {
        EXPECT_TRUE(next->ok());
        EXPECT_EQ(next->frame.values[0], 42.0f);
        EXPECT_THAT(harness_.reporter.traces, IsEmpty());
        EXPECT_EQ(harness_.stripView.connectButtons[0], "Connected");
    } else {
        EXPECT_EQ(next->errorCode(), protocol::error_code::kConnectionBroken);
        EXPECT_EQ(harness_.stripView.connectButtons[0],
                  "Lost \u00b7 retry 1 s");  // lost, and retried
    }
    EXPECT_THAT(harness_.reporter.boxes, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Frames, GarbageReplies,
    ::testing::Values(Garbage{"WrongMagicErrorThree", StatusReplyBytes(0x1234, 1, 3), true},
                      Garbage{"CountZeroErrorSix", StatusReplyBytes(kFrameMagic, 0, 6), true},
                      Garbage{"RandomBytes", RandomBytes(), false},
                      Garbage{"Zeros", FrameBytes{}, false}),
    [](const ::testing::TestParamInfo<Garbage>& row) { return std::string(row.param.name); });

TEST(PartialReply, PartOfAFrameAndThenSilenceFailsEachRequestAndLosesTheUnitAfterTheLimit) {
    ConsoleOnSimulator console;
    ASSERT_TRUE(console.start());
    ScriptedPeer peer([](const CommandFrame& request, int index) {
        if (index == 0) {
            return Version(request);
        }
        return ScriptedPeer::Answer{{std::vector<std::uint8_t>(30, 0xAB)}};
    });
    ASSERT_TRUE(console.openUnit(0, peer.port()));
    ConsoleHarness& harness = console.harness;

    harness.supervisor.StatusPoll();
    RunEventsUntil([&] { return peer.requests().size() == 2; });
    harness.clock.advance(kReplyTimeout);
    EXPECT_THAT(harness.reporter.traces, ElementsAre(console.brokenConnectionTrace(0)));
    EXPECT_EQ(harness.stripView.connectButtons[0], "Connected");
    harness.clock.advance(kSilenceLimit - kReplyTimeout);
    EXPECT_EQ(harness.stripView.connectButtons[0], "Lost \u00b7 retry 1 s");  // lost, and retried
    EXPECT_THAT(harness.reporter.boxes, IsEmpty());
}

}  // namespace
}  // namespace orvanta::test_support

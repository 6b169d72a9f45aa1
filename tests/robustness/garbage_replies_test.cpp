#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/robustness/console_on_simulator.h"
#include "tests/support/scripted_peer.h"
#include "unitlink/command_catalogue.h"

namespace orvanta::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Units that answer with frames that are no valid reply, as a peer on the unit's port might.
using GarbageReplies = ConsoleOnSimulator;

struct Garbage {
    const char* name;
    FrameBytes bytes;
};

FrameBytes StatusReplyBytes(std::uint16_t magic, std::uint16_t count, std::int16_t error) {
    CommandFrame reply;
    reply.magic = magic;
    reply.major = 3;
    reply.minor = 1;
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

TEST_F(GarbageReplies, EachIsHandedBackAsItCameAndTheNextCommandGetsItsOwnReply) {
    const std::vector<Garbage> garbage = {
        {"wrong magic, error 3", StatusReplyBytes(0x1234, 1, 3)},
        {"count 0, error 6", StatusReplyBytes(kFrameMagic, 0, 6)},
        {"random bytes", RandomBytes()},
        {"zeros", FrameBytes{}},
    };
    // After the version check, odd requests are answered with the next garbage frame and even
    // ones properly, with the request's number as value 0.
    ScriptedPeer peer([&garbage](const CommandFrame& request, int index) {
        if (index == 0) {
            return Version(request);
        }
        if (index % 2 == 1) {
            const FrameBytes& bytes = garbage[static_cast<std::size_t>(index / 2)].bytes;
            return ScriptedPeer::Answer{{{bytes.begin(), bytes.end()}}};
        }
        const auto number = static_cast<float>(index);
        return ScriptedPeer::Reply(ScriptedPeer::EchoReply(request, 0, 0, number));
    });
    openUnit(0, peer.port());

    for (std::size_t i = 0; i < garbage.size(); ++i) {
        const CommandFrame received = command::GetStatus(rig_.context, 0);
        const CommandFrame next = command::GetMoveEnd(rig_.context, 0);

        EXPECT_EQ(EncodeFrame(received), garbage[i].bytes) << garbage[i].name;
        EXPECT_EQ(next.major, 5) << garbage[i].name;
        EXPECT_EQ(next.minor, 13) << garbage[i].name;
        EXPECT_EQ(next.error, 0) << garbage[i].name;
        EXPECT_EQ(next.values[0], static_cast<float>(2 * i + 2)) << garbage[i].name;
    }
    EXPECT_THAT(rig_.reporter.boxes, IsEmpty());
    EXPECT_THAT(rig_.reporter.statuses, IsEmpty());
    EXPECT_THAT(rig_.reporter.traces, IsEmpty());
    EXPECT_EQ(rig_.windowView.connectButtons[0], "Connected");
}

TEST_F(GarbageReplies, PartOfAFrameAndThenSilenceIsABrokenConnection) {
    ScriptedPeer peer([](const CommandFrame& request, int index) {
        if (index == 0) {
            return Version(request);
        }
        return ScriptedPeer::Answer{{std::vector<std::uint8_t>(30, 0xAB)}};
    });
    openUnit(0, peer.port());

    poll();
    poll();

    EXPECT_EQ(peer.requests().size(), 2u) << "nothing reaches the unit after the broken exchange";
    const std::string broken = brokenConnectionTrace(0);
    EXPECT_THAT(rig_.reporter.traces, ElementsAre(broken, broken));
    EXPECT_THAT(rig_.reporter.boxes, IsEmpty());
    EXPECT_EQ(rig_.windowView.connectButtons[0], "Lost");
}

}  // namespace
}  // namespace orvanta::testing

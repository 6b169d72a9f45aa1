#include "protocol/command_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orvanta {
namespace {

// The frame's bytes written out as hex, two digits each, blanks between fields ignored.
FrameBytes FromHex(std::string_view hex) {
    FrameBytes bytes{};
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        bytes.at(at++) =
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
        i += 2;
    }
    EXPECT_EQ(at, kFrameSize) << "the hex text holds " << at << " bytes";
    return bytes;
}

TEST(CommandFrame, FieldsLandAtTheirLittleEndianOffsets) {
    CommandFrame frame;
    frame.magic = kFrameMagic;
    frame.major = 0x0102;
    frame.minor = 0x0304;
    frame.count = 1;
    frame.flag = 0x7E;
    frame.param = 0xBEEF;  // unaligned, at offset 9
    frame.error = -2;
    frame.values[0] = 1.0f;    // 0x3F800000
    frame.values[15] = -2.5f;  // 0xC0200000, the last slot ends the frame

    const FrameBytes expected = FromHex(
        // magic major minor count flag param error reserved
        "CFAB 0201 0403 0100 7E EFBE FEFF 0000000000000000"
        // values 0..15
        "0000803F 00000000 00000000 00000000 00000000 00000000 00000000 00000000"
        "00000000 00000000 00000000 00000000 00000000 00000000 00000000 000020C0");
    EXPECT_EQ(EncodeFrame(frame), expected);
    EXPECT_EQ(DecodeFrame(expected), frame);
}

TEST(CommandFrame, AcceptedOnlyWithMagicAndNonZeroCount) {
    CommandFrame reply;
    reply.magic = kFrameMagic;
    reply.count = 1;
    EXPECT_TRUE(IsAcceptedReply(reply));
    reply.count = 0;
    EXPECT_FALSE(IsAcceptedReply(reply));
    reply.count = 1;
    reply.magic = 0xABCE;
    EXPECT_FALSE(IsAcceptedReply(reply));
}

}  // namespace
}  // namespace orvanta

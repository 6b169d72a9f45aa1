#include "protocol/command_frame.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(CommandFrame, FieldsLandAtTheirLittleEndianOffsets) {
    CommandFrame frame;
    frame.magic = kFrameMagic;
    frame.major = 0x0102;
    frame.minor = 0x0304;
    frame.count = 1;
    frame.flag = 0x7E;
    frame.param = 0xBEEF;
    frame.error = -2;
    frame.values[0] = 1.0f;
    frame.values[15] = -2.5f;

    const FrameBytes bytes = EncodeFrame(frame);
    EXPECT_EQ(bytes[0], 0xCF);
    EXPECT_EQ(bytes[1], 0xAB);
    EXPECT_EQ(bytes[2], 0x02);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[4], 0x04);
    EXPECT_EQ(bytes[5], 0x03);
    EXPECT_EQ(bytes[6], 0x01);
    EXPECT_EQ(bytes[7], 0x00);
    EXPECT_EQ(bytes[8], 0x7E);
    EXPECT_EQ(bytes[9], 0xEF);  // param is unaligned
    EXPECT_EQ(bytes[10], 0xBE);
    EXPECT_EQ(bytes[11], 0xFE);
    EXPECT_EQ(bytes[12], 0xFF);
    // 1.0f is 0x3F800000
    EXPECT_EQ(bytes[21], 0x00);
    EXPECT_EQ(bytes[23], 0x80);
    EXPECT_EQ(bytes[24], 0x3F);
    // -2.5f is 0xC0200000, the last slot ends the frame
    EXPECT_EQ(bytes[83], 0x20);
    EXPECT_EQ(bytes[84], 0xC0);

    EXPECT_EQ(DecodeFrame(bytes), frame);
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

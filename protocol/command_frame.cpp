/*
 * Turns a command record into its 85 bytes on the wire and back. Fields go through the offsets in
 * frame_offset and are built with shifts, so neither host byte order nor struct padding reaches
 * the wire. A field changed in EncodeFrame must change in DecodeFrame too, or the two stop being
 * inverses. Decoding rejects nothing; a caller tests the decoded record with IsAcceptedReply.
 */
#include "protocol/command_frame.h"

#include <bit>
#include <cstring>

namespace orvanta {

namespace {

void PutU16(FrameBytes& bytes, std::size_t offset, std::uint16_t value) {
    // Low byte first: 0xABCF is stored as CF AB.
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(FrameBytes& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint16_t GetU16(std::span<const std::uint8_t, kFrameSize> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t GetU32(std::span<const std::uint8_t, kFrameSize> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Widened before the shift, because a byte promotes to signed int and 0x80 << 24 does not
        // fit in one.
        value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

}  // namespace

FrameBytes EncodeFrame(const CommandFrame& frame) {
    FrameBytes bytes{};
    PutU16(bytes, frame_offset::kMagic, frame.magic);
    PutU16(bytes, frame_offset::kMajor, frame.major);
    PutU16(bytes, frame_offset::kMinor, frame.minor);
    PutU16(bytes, frame_offset::kCount, frame.count);
    bytes[frame_offset::kFlag] = frame.flag;
    PutU16(bytes, frame_offset::kParam, frame.param);
    PutU16(bytes, frame_offset::kError, static_cast<std::uint16_t>(frame.error));
    std::memcpy(&bytes[frame_offset::kReserved], frame.reserved.data(), frame.reserved.size());
    for (std::size_t i = 0; i < kFrameValueSlots; ++i) {
        // The float's exact bits travel, so 1.0f (0x3F800000) goes out as 00 00 80 3F. The last
        // slot starts at 21 + 4 * 15 = 81 and ends the frame.
        PutU32(bytes, frame_offset::kValues + 4 * i, std::bit_cast<std::uint32_t>(frame.values[i]));
    }
    return bytes;
}

CommandFrame DecodeFrame(std::span<const std::uint8_t, kFrameSize> bytes) {
    CommandFrame frame;
    frame.magic = GetU16(bytes, frame_offset::kMagic);
    frame.major = GetU16(bytes, frame_offset::kMajor);
    frame.minor = GetU16(bytes, frame_offset::kMinor);
    frame.count = GetU16(bytes, frame_offset::kCount);
    frame.flag = bytes[frame_offset::kFlag];
    frame.param = GetU16(bytes, frame_offset::kParam);
    frame.error = static_cast<std::int16_t>(GetU16(bytes, frame_offset::kError));
    std::memcpy(frame.reserved.data(), &bytes[frame_offset::kReserved], frame.reserved.size());
    for (std::size_t i = 0; i < kFrameValueSlots; ++i) {
        frame.values[i] = std::bit_cast<float>(GetU32(bytes, frame_offset::kValues + 4 * i));
    }
    return frame;
}

bool IsAcceptedReply(const CommandFrame& reply) {
    // The error field is not consulted: a reply that reports an error is still accepted.
    return reply.magic == kFrameMagic && reply.count != 0;
}

}  // namespace orvanta

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvanta {

inline constexpr std::size_t kFrameSize = 85;
inline constexpr std::uint16_t kFrameMagic = 0xABCF;
inline constexpr std::size_t kFrameValueSlots = 16;

// Offsets of the fields on the wire (little-endian, packed).
namespace frame_offset {
inline constexpr std::size_t kMagic = 0;
inline constexpr std::size_t kMajor = 2;
inline constexpr std::size_t kMinor = 4;
inline constexpr std::size_t kCount = 6;
inline constexpr std::size_t kFlag = 8;
inline constexpr std::size_t kParam = 9;
inline constexpr std::size_t kError = 11;
inline constexpr std::size_t kReserved = 13;
inline constexpr std::size_t kValues = 21;
}  // namespace frame_offset

using FrameBytes = std::array<std::uint8_t, kFrameSize>;

// One request or reply record, decoded. Requests and replies share the layout.
struct CommandFrame {
    std::uint16_t magic = 0;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t count = 0;
    std::uint8_t flag = 0;
    std::uint16_t param = 0;
    std::int16_t error = 0;
    std::array<std::uint8_t, 8> reserved{};
    std::array<float, kFrameValueSlots> values{};

    bool operator==(const CommandFrame&) const = default;
};

FrameBytes EncodeFrame(const CommandFrame& frame);
CommandFrame DecodeFrame(std::span<const std::uint8_t, kFrameSize> bytes);

// A reply is decoded and acted upon only when it carries the magic and a non-zero count.
bool IsAcceptedReply(const CommandFrame& reply);

}  // namespace orvanta

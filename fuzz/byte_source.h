#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvanta::fuzz {

// Hands out a fuzz input front to back, so that a seed reads in the order things happen. Once
// the input has run dry every read gives zeros (and bytes() nothing).
class ByteSource {
public:
    explicit ByteSource(std::span<const std::uint8_t> input) : rest_(input) {}

    bool empty() const { return rest_.empty(); }

    std::uint8_t byte() { return empty() ? 0 : take(1)[0]; }

    std::uint16_t u16() {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }

    float f32() {
        std::uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            bits |= static_cast<std::uint32_t>(byte()) << shift;
        }
        return std::bit_cast<float>(bits);
    }

    // Up to `count` bytes: fewer when the input ends first.
    std::span<const std::uint8_t> take(std::size_t count) {
        const std::span<const std::uint8_t> taken = rest_.first(std::min(count, rest_.size()));
        rest_ = rest_.subspan(taken.size());
        return taken;
    }

private:
    std::span<const std::uint8_t> rest_;
};

}  // namespace orvanta::fuzz

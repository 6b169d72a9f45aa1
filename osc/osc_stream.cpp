/*
 * Turns the bytes of a TCP stream into OSC packets, and packets into stream bytes. read() settles
 * the framing on the first byte, then feeds every byte to readSlip() or readSized(), which collect
 * it in packet_ and hand the packet over once it is whole. Framed() is the way out and builds on
 * the same constants. Once broken_ is set, a reader takes no more bytes.
 */
#include "osc/osc_stream.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace orvanta {

namespace {

constexpr std::byte kEnd{0xC0};
constexpr std::byte kEscape{0xDB};
constexpr std::byte kEscapedEnd{0xDC};
constexpr std::byte kEscapedEscape{0xDD};
constexpr std::size_t kSizeField = 4;

}  // namespace

// Half a packet, size field or escape stays in the members between calls, so it does not matter
// where TCP cuts the stream. Packets completed before the framing broke are still returned.
std::vector<std::vector<std::byte>> OscStreamReader::read(std::span<const std::byte> bytes) {
    std::vector<std::vector<std::byte>> packets;
    for (const std::byte byte : bytes) {
        if (broken_) {
            break;
        }
        if (!framing_) {
            framing_ = byte == std::byte{0} ? OscFraming::SizePrefix : OscFraming::Slip;
        }
        if (*framing_ == OscFraming::Slip) {
            readSlip(byte, packets);
        } else {
            readSized(byte, packets);
        }
    }
    return packets;
}

void OscStreamReader::readSlip(std::byte byte, std::vector<std::vector<std::byte>>& packets) {
    if (escaped_) {
        escaped_ = false;
        if (byte != kEscapedEnd && byte != kEscapedEscape) {
            broken_ = true;
            return;
        }
        packet_.push_back(byte == kEscapedEnd ? kEnd : kEscape);
    } else if (byte == kEscape) {
        escaped_ = true;
        return;
    } else if (byte == kEnd) {
        // An END with nothing collected gives no packet, so the END that closes one packet and the
        // END that opens the next may stand side by side.
        if (!packet_.empty()) {
            packets.push_back(std::exchange(packet_, {}));
        }
        return;
    } else {
        packet_.push_back(byte);
    }
    broken_ = packet_.size() > kLargestPacket;
}

void OscStreamReader::readSized(std::byte byte, std::vector<std::vector<std::byte>>& packets) {
    if (size_.size() < kSizeField) {
        size_.push_back(byte);
        if (size_.size() == kSizeField) {
            std::uint32_t size = 0;
            std::memcpy(&size, size_.data(), kSizeField);
            expected_ = ntohl(size);
            broken_ = expected_ > kLargestPacket;
        }
    } else {
        packet_.push_back(byte);
    }
    // Tested after a size byte too: a size of 0 is over at once, without a packet, and the next
    // byte starts a new size.
    if (size_.size() == kSizeField && packet_.size() == expected_) {
        if (!packet_.empty()) {
            packets.push_back(std::exchange(packet_, {}));
        }
        size_.clear();
    }
}

// With SLIP the packet C0 01 becomes C0 DB DC 01 C0; with a size prefix it becomes 00 00 00 02 C0
// 01.
std::vector<std::byte> Framed(std::span<const std::byte> packet, OscFraming framing) {
    std::vector<std::byte> framed;
    if (framing == OscFraming::SizePrefix) {
        const std::uint32_t size = htonl(static_cast<std::uint32_t>(packet.size()));
        framed.resize(kSizeField + packet.size());
        std::memcpy(framed.data(), &size, kSizeField);
        std::ranges::copy(packet, framed.begin() + kSizeField);
        return framed;
    }
    framed.push_back(kEnd);
    for (const std::byte byte : packet) {
        if (byte == kEnd || byte == kEscape) {
            framed.push_back(kEscape);
            framed.push_back(byte == kEnd ? kEscapedEnd : kEscapedEscape);
        } else {
            framed.push_back(byte);
        }
    }
    framed.push_back(kEnd);
    return framed;
}

}  // namespace orvanta

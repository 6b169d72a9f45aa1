#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "osc/osc_settings.h"

namespace orvanta {

// How packets follow each other on an OSC stream (TCP): OSC 1.1's SLIP (each packet between END
// bytes, END and ESC escaped) or OSC 1.0's size prefix (a big-endian 32-bit size before each).
enum class OscFraming { Slip, SizePrefix };

// The packets of one OSC stream, read from its bytes as they arrive. The framing is the one its
// first byte shows: a zero is the top byte of a size, anything else SLIP (END, or the '/' or '#'
// of a packet: liblo ends each packet with END and starts none with it).
class OscStreamReader {
public:
    // A packet larger than this ends the stream: its framing is lost.
    static constexpr std::size_t kLargestPacket = 65536;

    // The whole packets `bytes` completes, in order; nothing more once the framing is lost.
    std::vector<std::vector<std::byte>> read(std::span<const std::byte> bytes);
    bool broken() const { return broken_; }
    // Known once the first byte came.
    std::optional<OscFraming> framing() const { return framing_; }

private:
    void readSlip(std::byte byte, std::vector<std::vector<std::byte>>& packets);
    void readSized(std::byte byte, std::vector<std::vector<std::byte>>& packets);

    std::optional<OscFraming> framing_;
    std::vector<std::byte> packet_;
    bool escaped_ = false;
    std::vector<std::byte> size_;
    std::size_t expected_ = 0;
    bool broken_ = false;
};

// The TCP connections of OSC, which the owner of the event loop keeps: the connections others
// open to the console's port and those the console opens to its stop peers. What arrives on
// them goes to OscControl::streamBytes, their end to streamClosed.
class OscStreamLinks {
public:
    virtual ~OscStreamLinks() = default;
    // Opens a connection to `peer` without waiting for it; its id. Bytes written before it is
    // made wait for it.
    virtual int open(const OscEndpoint& peer) = 0;
    virtual void write(int id, std::vector<std::byte> bytes) = 0;
    virtual void close(int id) = 0;
};

// `packet` framed for a stream.
std::vector<std::byte> Framed(std::span<const std::byte> packet, OscFraming framing);

}  // namespace orvanta

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "protocol/command_frame.h"
#include "protocol/protocol.h"
#include "unitlink/posix_socket_layer.h"

namespace orvanta::sim::testing {

// Long enough for a reply the simulator owes to arrive, short enough to show one that is
// held back.
inline constexpr std::chrono::milliseconds kQuietWait{30};
inline constexpr std::chrono::milliseconds kReplyWait{2000};

// A request as the console builds it: `count` 1, with value 0 when one is given.
CommandFrame Request(protocol::CommandCode command, float value = 0.0f);

// A console end of one loopback connection to the simulator.
class SimClient {
public:
    explicit SimClient(std::uint16_t port);
    ~SimClient();
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    bool isConnected() const { return connected_; }
    bool sendBytes(std::span<const std::uint8_t> bytes);
    bool send(const CommandFrame& request) { return sendBytes(EncodeFrame(request)); }
    // The next whole reply, or nothing when it did not come within `timeout` or the
    // connection ended.
    std::optional<CommandFrame> reply(std::chrono::milliseconds timeout = kReplyWait);
    std::optional<CommandFrame> ask(protocol::CommandCode command, float value = 0.0f);
    // What one receive call delivers: a byte count, 0 when the simulator closed the
    // connection, -1 when nothing came within `timeout`.
    int receiveSome(std::span<std::uint8_t> bytes, std::chrono::milliseconds timeout);
    // True when the simulator has closed its end.
    bool isClosedByPeer();

private:
    PosixSocketLayer layer_;
    SocketHandle socket_ = kNoSocket;
    bool connected_ = false;
};

}  // namespace orvanta::sim::testing

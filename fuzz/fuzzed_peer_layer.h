#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <vector>

#include "fuzz/byte_source.h"
#include "unitlink/socket_layer.h"

namespace orvanta::fuzz {

// A socket layer whose units are the fuzz input. Each receive on a live connection first takes
// a cut byte that says how the unit answers this call: 0xFF lets the wait expire, 0xFE closes
// the connection, any other value delivers the next 1 + cut % room bytes of the input (an
// input that has run dry is a unit that says nothing more). Every send and receive is
// recorded so that a check can hold the console's results against what crossed the wire.
class FuzzedPeerLayer : public SocketLayer {
public:
    static constexpr std::uint8_t kExpireCut = 0xFF;
    static constexpr std::uint8_t kCloseCut = 0xFE;

    struct Receive {
        SocketHandle socket;
        int result;  // as receive() returned it
        std::vector<std::uint8_t> bytes;
    };
    struct Send {
        SocketHandle socket;
        std::vector<std::uint8_t> bytes;
    };

    FuzzedPeerLayer(ByteSource& input, std::chrono::milliseconds longestWait)
        : input_(input), longestWait_(longestWait) {}

    bool isShut(SocketHandle socket) const { return shut_.contains(socket); }
    const std::vector<Receive>& receives() const { return receives_; }
    const std::vector<Send>& sends() const { return sends_; }

    std::uint32_t startup() override { return 0; }
    SocketHandle createTcpSocket() override;
    bool connect(SocketHandle socket, std::uint32_t address, std::uint16_t port,
                 std::chrono::milliseconds timeout) override;
    bool send(SocketHandle socket, std::span<const std::uint8_t> bytes) override;
    int receive(SocketHandle socket, std::span<std::uint8_t> bytes,
                std::chrono::milliseconds timeout) override;
    void shutdown(SocketHandle socket) override;
    void close(SocketHandle socket) override;
    // Every unit is opened by its address, which always has a name.
    std::optional<std::string> localHostName() override { return "console"; }
    std::optional<HostEntry> hostByName(std::string_view) override { return std::nullopt; }
    std::optional<std::string> hostByAddress(std::uint32_t) override { return "unit"; }
    std::uint32_t lastError() const override { return lastError_; }

private:
    bool isLive(SocketHandle socket) const;
    int answer(SocketHandle socket, std::span<std::uint8_t> bytes);

    ByteSource& input_;
    std::chrono::milliseconds longestWait_;
    SocketHandle nextSocket_ = 3;
    std::set<SocketHandle> open_;
    std::set<SocketHandle> shut_;
    std::set<SocketHandle> closedByPeer_;
    std::vector<Receive> receives_;
    std::vector<Send> sends_;
    std::uint32_t lastError_ = 0;
};

}  // namespace orvanta::fuzz

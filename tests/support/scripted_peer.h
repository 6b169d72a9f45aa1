#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/command_frame.h"

namespace orvanta::test_support {

// A real TCP peer on a free loopback port that accepts one connection and answers each
// 85-byte request as its script says: reply (possibly in pieces), stay silent, or close.
class ScriptedPeer {
public:
    struct Answer {
        std::vector<std::vector<std::uint8_t>> pieces;  // sent one after the other
        bool close = false;                             // close after sending the pieces
    };
    using Script = std::function<Answer(const CommandFrame& request, int requestIndex)>;

    explicit ScriptedPeer(Script script);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    std::uint16_t port() const { return port_; }
    std::vector<FrameBytes> requests() const;

    // A reply that echoes the request, count 1, with `error`, `param` and value 0.
    static CommandFrame EchoReply(const CommandFrame& request, std::int16_t error = 0,
                                  std::uint16_t param = 0, float value0 = 0.0f);
    // `reply` encoded and cut into pieces of `pieceSize` bytes.
    static Answer Reply(const CommandFrame& reply, std::size_t pieceSize = kFrameSize);
    static Answer Silence() { return {}; }
    static Answer Close() { return {{}, true}; }

private:
    void serve();
    bool readRequest(int connection, FrameBytes& bytes);

    Script script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<FrameBytes> requests_;
    std::thread thread_;
};

}  // namespace orvanta::test_support

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "protocol/command_frame.h"
#include "protocol/protocol.h"

namespace orvanta::sim::test_support {

// Long enough for a reply the simulator owes to arrive, short enough to show one that is
// held back.
inline constexpr std::chrono::milliseconds kQuietWait{30};
inline constexpr std::chrono::milliseconds kReplyWait{2000};

// A request as the console builds it: `count` 1, with value 0 when one is given.
CommandFrame Request(protocol::CommandCode command, float value = 0.0f);
// The requests one after the other, as a console that does not wait for replies writes them.
std::vector<std::uint8_t> Pipelined(std::span<const CommandFrame> requests);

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
    // Shuts the sending side: the simulator reads the end of the requests, replies still come.
    void endSending();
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
    int socket_ = -1;
    bool connected_ = false;
};

// A console that writes GetStatus requests back to back, 1 MB at a time, as fast as the
// simulator takes them, and never reads a reply. It floods from a thread of its own, from
// construction until it is destroyed or the simulator ends the connection.
class RequestFlood {
public:
    explicit RequestFlood(std::uint16_t port);
    ~RequestFlood();
    RequestFlood(const RequestFlood&) = delete;
    RequestFlood& operator=(const RequestFlood&) = delete;

    static constexpr std::size_t kWriteBytes = std::size_t{1024} * 1024;

    bool isConnected() const { return connected_; }
    // Waits up to `timeout` until the simulator has taken `bytes` of requests in all.
    bool awaitSent(std::size_t bytes, std::chrono::milliseconds timeout);

private:
    void flood();
    void countSent(std::size_t bytes);

    int socket_ = -1;
    bool connected_ = false;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable progressed_;
    std::size_t sent_ = 0;
    std::thread thread_;
};

}  // namespace orvanta::sim::test_support

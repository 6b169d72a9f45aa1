#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "protocol/protocol.h"

namespace orvanta::bench {

// A unit that costs nothing to answer: on a free loopback port it accepts one connection and
// sends every 85-byte request back as its reply, at once or `replyDelay` after it arrived, from
// a thread of its own. The echo, counting at least one value, is a reply the console accepts
// (magic, a count, error 0), so the console and a raw client meet peers that are alike and
// differ only in the client.
class EchoPeer {
public:
    explicit EchoPeer(std::chrono::microseconds replyDelay = {});
    ~EchoPeer();
    EchoPeer(const EchoPeer&) = delete;
    EchoPeer& operator=(const EchoPeer&) = delete;

    // 0 when the peer could not listen.
    std::uint16_t port() const { return port_; }

private:
    void serve();

    int listener_ = -1;
    std::atomic<int> connection_{-1};
    std::uint16_t port_ = 0;
    std::chrono::microseconds replyDelay_;
    std::thread thread_;
};

// Ten echo peers, as ten units on ten machines: each answers on a thread of its own.
class EchoUnits {
public:
    explicit EchoUnits(std::chrono::microseconds replyDelay = {});

    // A 0 for a peer that could not listen.
    std::array<std::uint16_t, protocol::kUnitCount> ports() const;

private:
    std::vector<std::unique_ptr<EchoPeer>> peers_;
};

}  // namespace orvanta::bench

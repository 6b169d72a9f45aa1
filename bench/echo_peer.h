#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace orvanta::bench {

// A unit that costs nothing to answer: on a free loopback port it accepts one connection and
// sends every 85-byte request straight back. An echoed query is a reply the console accepts
// (magic, count 1, error 0), so the console's exchange and a raw ping-pong meet the very same
// peer and differ only in the client.
class EchoPeer {
public:
    EchoPeer();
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
    std::thread thread_;
};

}  // namespace orvanta::bench

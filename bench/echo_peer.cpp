/*
 * Runs loopback peers that send each received frame back through EchoReply. The constructor opens
 * the listener before starting the thread, and serve() then handles one connection until a receive
 * or send fails. EchoUnits groups independent peers so that their delays overlap.
 */
#include "bench/echo_peer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/raw_frame_io.h"

namespace orvanta::bench {

EchoPeer::EchoPeer(std::chrono::microseconds replyDelay) : replyDelay_(replyDelay) {
    listener_ = ListenOnLoopback(port_);
    if (listener_ >= 0) {
        thread_ = std::thread([this] { serve(); });
    }
}

EchoPeer::~EchoPeer() {
    // Wakes a serve() still waiting in accept() or recv().
    EndServingPeer(listener_, connection_, thread_);
}

void EchoPeer::serve() {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
        return;
    }
    connection_ = connection;
    const int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    FrameBytes request{};
    while (ReceiveFrame(connection, request)) {
        if (replyDelay_.count() > 0) {
            // The delay runs on the thread that receives, so requests sent back to back queue up:
            // at 1000 µs, two arriving together are answered after about 1 and 2 ms.
            std::this_thread::sleep_for(replyDelay_);
        }
        if (!SendFrame(connection, EchoReply(request))) {
            return;
        }
    }
}

EchoUnits::EchoUnits(std::chrono::microseconds replyDelay) {
    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        // Held by pointer because a peer can be neither copied nor moved: its thread keeps using
        // `this`.
        peers_.push_back(std::make_unique<EchoPeer>(replyDelay));
    }
}

std::array<std::uint16_t, protocol::kUnitCount> EchoUnits::ports() const {
    std::array<std::uint16_t, protocol::kUnitCount> ports{};
    for (std::size_t unit = 0; unit < ports.size(); ++unit) {
        ports[unit] = peers_[unit]->port();
    }
    return ports;
}

}  // namespace orvanta::bench

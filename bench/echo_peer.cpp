#include "bench/echo_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/raw_frame_io.h"

namespace orvanta::bench {

EchoPeer::EchoPeer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in record{};
    record.sin_family = AF_INET;
    record.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof record;
    const bool listening =
        listener_ >= 0 &&
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&record), sizeof record) == 0 &&
        ::listen(listener_, 1) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&record), &length) == 0;
    if (!listening) {
        return;
    }
    port_ = ntohs(record.sin_port);
    thread_ = std::thread([this] { serve(); });
}

EchoPeer::~EchoPeer() {
    // Wakes a serve() still waiting in accept() or recv().
    for (const int socket : {listener_, connection_.load()}) {
        if (socket >= 0) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    for (const int socket : {listener_, connection_.load()}) {
        if (socket >= 0) {
            ::close(socket);
        }
    }
}

void EchoPeer::serve() {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
        return;
    }
    connection_ = connection;
    const int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    FrameBytes frame{};
    while (ReceiveFrame(connection, frame) && SendFrame(connection, frame)) {
    }
}

}  // namespace orvanta::bench

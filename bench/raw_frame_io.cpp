/*
 * Gives the benchmarks blocking loopback sockets and ready-made protocol frames. One side listens
 * and the other connects; frames then cross as fixed-size byte arrays, and a partial transfer
 * counts as a failure. Failures come back as -1 or false, and a caller that gets a socket owns it.
 */
#include "bench/raw_frame_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace orvanta::bench {

int ConnectToLoopback(std::uint16_t port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    peer.sin_port = htons(port);
    const int on = 1;
    const bool connected =
        socket >= 0 &&
        ::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 &&
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
    if (!connected && socket >= 0) {
        ::close(socket);
    }
    return connected ? socket : -1;
}

// The order matters: shutdown wakes the thread from a blocking call while the descriptors stay
// reserved, and closing waits for the join. Closed earlier, a number could be reused by another
// socket while the thread still used it. Descriptors of -1 are skipped.
void EndServingPeer(int listener, const std::atomic<int>& connection, std::thread& thread) {
    for (const int socket : {listener, connection.load()}) {
        if (socket >= 0) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    if (thread.joinable()) {
        thread.join();
    }
    for (const int socket : {listener, connection.load()}) {
        if (socket >= 0) {
            ::close(socket);
        }
    }
}

// The bind leaves the port at 0, so the kernel picks a free one and getsockname reads it back.
// `port` is written only on success.
int ListenOnLoopback(std::uint16_t& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in record{};
    record.sin_family = AF_INET;
    record.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof record;
    const bool listening =
        listener >= 0 &&
        ::bind(listener, reinterpret_cast<const sockaddr*>(&record), sizeof record) == 0 &&
        ::listen(listener, 1) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&record), &length) == 0;
    if (!listening) {
        if (listener >= 0) {
            ::close(listener);
        }
        return -1;
    }
    port = ntohs(record.sin_port);
    return listener;
}

bool ReceiveFrame(int socket, FrameBytes& bytes) {
    std::size_t received = 0;
    // TCP may split a frame: if 50 of 85 bytes come first, the next call asks for the remaining 35
    // at offset 50.
    while (received < bytes.size()) {
        const ssize_t got = ::recv(socket, bytes.data() + received, bytes.size() - received, 0);
        if (got <= 0) {
            return false;
        }
        received += static_cast<std::size_t>(got);
    }
    return true;
}

bool SendFrame(int socket, const FrameBytes& bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into a false result instead of a SIGPIPE,
    // which by default ends the process.
    return ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

bool RawRoundTrip(int socket, const FrameBytes& request, FrameBytes& reply) {
    return SendFrame(socket, request) && ReceiveFrame(socket, reply);
}

namespace {

FrameBytes Request(protocol::CommandCode command, std::uint16_t count, std::uint8_t flag) {
    CommandFrame request;
    request.magic = kFrameMagic;
    request.major = command.major;
    request.minor = command.minor;
    request.count = count;
    request.flag = flag;
    return EncodeFrame(request);
}

}  // namespace

FrameBytes QueryRequest(protocol::CommandCode command) {
    return Request(command, 1, protocol::kQueryFlag);
}

FrameBytes ActionRequest(protocol::CommandCode command) {
    return Request(command, 0, protocol::kActionFlag);
}

FrameBytes EchoReply(const FrameBytes& request) {
    CommandFrame reply = DecodeFrame(request);
    // An action's count of 0 becomes 1; a query's 1 stays.
    reply.count = std::max<std::uint16_t>(reply.count, 1);
    if (protocol::CommandCode{reply.major, reply.minor} == protocol::command_code::kGetVersion) {
        reply.values[0] = protocol::kMinimumServerVersion;
    }
    return EncodeFrame(reply);
}

}  // namespace orvanta::bench

/*
 * Runs a small TCP server on its own thread, so client code can be tested over real sockets with
 * scripted answers. The constructor binds and listens before the thread starts, so a test can
 * connect to port() straight away. The thread accepts one connection, then reads a whole request,
 * records it and sends what the script returns, until the script or the client ends it. The script
 * runs on this thread, and the recorded requests are shared with the test under a mutex.
 */
#include "tests/support/scripted_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace orvanta::test_support {

namespace {

constexpr int kPollSliceMs = 20;

// Waits in short slices and not in one endless poll, so the thread sees stopping_ within about 20
// ms and the destructor's join() can return.
bool WaitReadable(int socket, const std::atomic<bool>& stopping) {
    while (!stopping) {
        pollfd watched{socket, POLLIN, 0};
        if (::poll(&watched, 1, kPollSliceMs) > 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

ScriptedPeer::ScriptedPeer(Script script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0) {
        std::perror("ScriptedPeer: no loopback port to listen on");
        std::abort();
    }
    // bind() was given port 0, which lets the system pick a free one; getsockname() reads back
    // which.
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ScriptedPeer::~ScriptedPeer() {
    stopping_ = true;
    // Joined before the listener is closed, since the thread may still be polling it.
    thread_.join();
    ::close(listener_);
}

std::vector<FrameBytes> ScriptedPeer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

CommandFrame ScriptedPeer::EchoReply(const CommandFrame& request, std::int16_t error,
                                     std::uint16_t param, float value0) {
    CommandFrame reply;
    reply.magic = kFrameMagic;
    reply.major = request.major;
    reply.minor = request.minor;
    reply.count = 1;
    reply.error = error;
    reply.param = param;
    reply.values[0] = value0;
    return reply;
}

ScriptedPeer::Answer ScriptedPeer::Reply(const CommandFrame& reply, std::size_t pieceSize) {
    const FrameBytes bytes = EncodeFrame(reply);
    Answer answer;
    // pieceSize must be above 0 for the loop to advance; 85 bytes at pieceSize 40 become pieces of
    // 40, 40 and 5.
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
        const std::size_t end = std::min(bytes.size(), at + pieceSize);
        answer.pieces.emplace_back(bytes.begin() + static_cast<long>(at),
                                   bytes.begin() + static_cast<long>(end));
    }
    return answer;
}

bool ScriptedPeer::readRequest(int connection, FrameBytes& bytes) {
    std::size_t received = 0;
    while (received < bytes.size()) {
        if (!WaitReadable(connection, stopping_)) {
            return false;
        }
        // TCP may deliver a request in parts, so reading goes on until the frame is full.
        const ssize_t got = ::recv(connection, bytes.data() + received, bytes.size() - received, 0);
        if (got <= 0) {
            return false;
        }
        received += static_cast<std::size_t>(got);
    }
    return true;
}

void ScriptedPeer::serve() {
    if (!WaitReadable(listener_, stopping_)) {
        return;
    }
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    FrameBytes bytes{};
    for (int index = 0; readRequest(connection, bytes); ++index) {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(bytes);
        }
        // Called outside the lock, so a slow script does not hold up requests().
        const Answer answer = script_(DecodeFrame(bytes), index);
        for (const auto& piece : answer.pieces) {
            ::send(connection, piece.data(), piece.size(), MSG_NOSIGNAL);
            if (answer.pieces.size() > 1) {
                // Let each piece leave as its own segment.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (answer.close) {
            break;
        }
    }
    ::close(connection);
}

}  // namespace orvanta::test_support

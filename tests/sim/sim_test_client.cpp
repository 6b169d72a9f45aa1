#include "tests/sim/sim_test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace orvanta::sim::testing {

namespace {

// Waits for `events` on the socket; false when `timeout` passed first.
bool WaitFor(int socket, short events, std::chrono::milliseconds timeout) {
    pollfd watched{socket, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

}  // namespace

CommandFrame Request(std::uint16_t major, std::uint16_t minor, float value) {
    CommandFrame request;
    request.magic = kFrameMagic;
    request.major = major;
    request.minor = minor;
    request.count = 1;
    request.values[0] = value;
    return request;
}

SimClient::SimClient(std::uint16_t port) {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ =
        ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

SimClient::~SimClient() {
    ::close(socket_);
}

bool SimClient::sendBytes(std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written =
            ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return false;
        }
        sent += static_cast<std::size_t>(written);
    }
    return true;
}

std::optional<CommandFrame> SimClient::reply(std::chrono::milliseconds timeout) {
    FrameBytes bytes{};
    for (std::size_t received = 0; received < bytes.size();) {
        const int got = receiveSome(std::span(bytes).subspan(received), timeout);
        if (got <= 0) {
            return std::nullopt;
        }
        received += static_cast<std::size_t>(got);
    }
    return DecodeFrame(bytes);
}

std::optional<CommandFrame> SimClient::ask(std::uint16_t major, std::uint16_t minor, float value) {
    if (!send(Request(major, minor, value))) {
        return std::nullopt;
    }
    return reply();
}

int SimClient::receiveSome(std::span<std::uint8_t> bytes, std::chrono::milliseconds timeout) {
    if (!WaitFor(socket_, POLLIN, timeout)) {
        return -1;
    }
    ssize_t got = 0;
    do {
        got = ::recv(socket_, bytes.data(), bytes.size(), 0);
    } while (got < 0 && errno == EINTR);
    return static_cast<int>(got);
}

bool SimClient::isClosedByPeer() {
    std::uint8_t byte = 0;
    return receiveSome(std::span(&byte, 1), kReplyWait) == 0;
}

}  // namespace orvanta::sim::testing

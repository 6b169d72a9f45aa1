/*
 * Drives a simulator over loopback TCP, either as a console that asks and waits for answers or as
 * one that only writes. SimClient works in the caller's thread: requests are encoded and sent
 * whole, and replies are gathered byte by byte into a frame, each receive guarded by a wait with a
 * time limit. RequestFlood has its own thread, which shares the stop flag and the count of sent
 * bytes with the test. A failed connect leaves the socket at -1, so a test checks isConnected()
 * before it relies on the object.
 */
#include "tests/sim/sim_test_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace orvanta::sim::test_support {

namespace {

constexpr std::uint32_t kLoopback = INADDR_LOOPBACK;

// A blocking client socket connected to the simulator on this machine, or -1.
int ConnectToSimulator(std::uint16_t port, bool withoutDelay) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without the delay a small request leaves at once instead of waiting to be merged with later
    // ones. The flood keeps the delay, as it writes large blocks anyway.
    if (withoutDelay) {
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(kLoopback);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// Waits for `events` on the socket; false when `timeout` passed first.
bool WaitFor(int socket, short events, std::chrono::milliseconds timeout) {
    pollfd watched{socket, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    // A closed or failed connection also counts as ready, so the receive that follows can report
    // it.
    return ready > 0;
}
// How often a flood that the simulator holds back looks whether it is to end.
constexpr int kFloodStopCheckMs = 10;

}  // namespace

CommandFrame Request(protocol::CommandCode command, float value) {
    CommandFrame request;
    request.magic = kFrameMagic;
    request.major = command.major;
    request.minor = command.minor;
    request.count = 1;
    request.values[0] = value;
    return request;
}

std::vector<std::uint8_t> Pipelined(std::span<const CommandFrame> requests) {
    std::vector<std::uint8_t> bytes;
    for (const CommandFrame& request : requests) {
        const FrameBytes frame = EncodeFrame(request);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

SimClient::SimClient(std::uint16_t port)
    : socket_(ConnectToSimulator(port, true)), connected_(socket_ >= 0) {}

SimClient::~SimClient() {
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

bool SimClient::sendBytes(std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    // One send may take only part of the bytes, so the rest is offered again from where it
    // stopped. MSG_NOSIGNAL turns a closed connection into a plain false; otherwise SIGPIPE would
    // end the whole test program.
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

void SimClient::endSending() {
    ::shutdown(socket_, SHUT_WR);
}

std::optional<CommandFrame> SimClient::reply(std::chrono::milliseconds timeout) {
    FrameBytes bytes{};
    // TCP keeps no frame borders, so one frame may arrive in several pieces. Each piece is placed
    // behind the last, and only a full frame is decoded.
    for (std::size_t received = 0; received < bytes.size();) {
        const int got = receiveSome(std::span(bytes).subspan(received), timeout);
        if (got <= 0) {
            return std::nullopt;
        }
        received += static_cast<std::size_t>(got);
    }
    return DecodeFrame(bytes);
}

std::optional<CommandFrame> SimClient::ask(protocol::CommandCode command, float value) {
    if (!send(Request(command, value))) {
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

// Takes a byte off the stream if one is waiting and then returns false, so replies still due must
// be read first.
bool SimClient::isClosedByPeer() {
    std::uint8_t byte = 0;
    return receiveSome(std::span(&byte, 1), kReplyWait) == 0;
}

RequestFlood::RequestFlood(std::uint16_t port)
    : socket_(ConnectToSimulator(port, false)), connected_(socket_ >= 0) {
    if (connected_) {
        thread_ = std::thread([this] { flood(); });
    }
}

// The order matters: the flag ends the loop, the join waits for the thread to leave the socket,
// and only then is the socket closed. The thread is not joinable when the connect failed.
RequestFlood::~RequestFlood() {
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

void RequestFlood::flood() {
    // The division rounds down, so the block holds whole frames and can be repeated end to end
    // without breaking one.
    const std::vector<CommandFrame> requests(kWriteBytes / kFrameSize,
                                             Request(protocol::command_code::kGetStatus));
    const std::vector<std::uint8_t> bytes = Pipelined(requests);
    std::size_t at = 0;
    while (!stopping_) {
        pollfd watched{socket_, POLLOUT, 0};
        // The short limit lets the loop look at the stop flag even while the simulator reads
        // nothing and the socket has no room.
        if (::poll(&watched, 1, kFloodStopCheckMs) <= 0) {
            continue;
        }
        // Room for some bytes is not room for the whole block. On this blocking socket a plain
        // send could wait for the rest and hold up the destructor's join.
        const ssize_t sent =
            ::send(socket_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        }
        if (sent > 0) {
            // Goes on exactly where the last send stopped, even inside a frame. With 100 bytes
            // left in the block and 100 sent, the remainder is 0 and the block starts over.
            at = (at + static_cast<std::size_t>(sent)) % bytes.size();
            countSent(static_cast<std::size_t>(sent));
        }
    }
}

void RequestFlood::countSent(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    sent_ += bytes;
    progressed_.notify_all();
}

// Counts bytes accepted by send(), which may still lie in socket buffers. Returns at once if the
// amount was reached before the call.
bool RequestFlood::awaitSent(std::size_t bytes, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return progressed_.wait_for(lock, timeout, [&] { return sent_ >= bytes; });
}

}  // namespace orvanta::sim::test_support

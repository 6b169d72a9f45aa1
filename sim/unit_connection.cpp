#include "sim/unit_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace orvanta::sim {

namespace {

constexpr std::size_t kReadChunk = 4096;
// A console that sends without reading its replies is not read from until it catches up, so
// a flood of requests cannot make the simulator hoard replies without bound.
constexpr std::size_t kMaxQueuedBytes = 64 * 1024;

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

UnitConnection::UnitConnection(int socket, int unit) : socket_(socket), unit_(unit) {}

UnitConnection::~UnitConnection() {
    // Requests left unread would make close() reset the connection, and a reset may cost the
    // console the replies it has not read yet; it gets an orderly end instead.
    std::array<std::uint8_t, kReadChunk> sink{};
    while (::recv(socket_, sink.data(), sink.size(), 0) > 0) {
    }
    ::close(socket_);
}

bool UnitConnection::receive() {
    // Reads until the socket is empty, so that a peer that sent its last bytes and closed is
    // seen closed in the same pass, before a newcomer is offered its unit.
    std::array<std::uint8_t, kReadChunk> chunk{};
    for (;;) {
        const ssize_t got = ::recv(socket_, chunk.data(), chunk.size(), 0);
        if (got == 0) {
            return false;
        }
        if (got < 0) {
            return errno == EINTR || WouldBlock(errno);
        }
        incoming_.insert(incoming_.end(), chunk.begin(), chunk.begin() + got);
    }
}

std::optional<FrameBytes> UnitConnection::takeRequest() {
    if (incoming_.size() < kFrameSize) {
        return std::nullopt;
    }
    FrameBytes request{};
    std::copy_n(incoming_.begin(), kFrameSize, request.begin());
    incoming_.erase(incoming_.begin(), incoming_.begin() + kFrameSize);
    return request;
}

void UnitConnection::queueReply(const FrameBytes& reply, const FaultPlan& plan, SimTime now) {
    // Replies leave in the order of their requests, however their delays fall.
    SimTime due = std::max<SimTime>(now + plan.replyDelay, lastDue_);
    const std::size_t pieceSize = plan.pieceSize == 0 ? kFrameSize : plan.pieceSize;
    for (std::size_t at = 0; at < reply.size(); at += pieceSize) {
        const std::size_t end = std::min(reply.size(), at + pieceSize);
        outgoing_.push_back({due, {reply.begin() + at, reply.begin() + end}});
        lastDue_ = due;
        due += plan.pieceGap;
    }
}

bool UnitConnection::flush(SimTime now) {
    while (!outgoing_.empty() && outgoing_.front().due <= now) {
        Piece& piece = outgoing_.front();
        const ssize_t written = ::send(socket_, piece.bytes.data() + piece.sent,
                                       piece.bytes.size() - piece.sent, MSG_NOSIGNAL);
        if (written < 0) {
            return errno == EINTR || WouldBlock(errno);
        }
        piece.sent += static_cast<std::size_t>(written);
        if (piece.sent == piece.bytes.size()) {
            outgoing_.pop_front();
        }
    }
    return true;
}

std::optional<SimTime> UnitConnection::nextDue() const {
    if (outgoing_.empty()) {
        return std::nullopt;
    }
    return outgoing_.front().due;
}

short UnitConnection::pollEvents(SimTime now) const {
    short events = 0;
    if (!closing_ && queuedBytes() < kMaxQueuedBytes) {
        events |= POLLIN;
    }
    // A piece that is due but still queued means the socket's buffer was full.
    if (!outgoing_.empty() && outgoing_.front().due <= now) {
        events |= POLLOUT;
    }
    return events;
}

std::size_t UnitConnection::queuedBytes() const {
    std::size_t total = 0;
    for (const Piece& piece : outgoing_) {
        total += piece.bytes.size() - piece.sent;
    }
    return total;
}

}  // namespace orvanta::sim

#include "sim/unit_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvanta::sim {

namespace {

// At most this many sends per flush, so that replies in many small pieces cannot hold the
// server thread either; what is left goes out on the next pass.
constexpr int kMaxSendsPerFlush = 256;
// What a closing connection reads of requests the console sent and the simulator never took.
constexpr std::size_t kMaxDrainBytes = std::size_t{64} * 1024;

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

UnitConnection::UnitConnection(int socket, int unit, SimTime now)
    : socket_(socket), unit_(unit), lastActivity_(now) {}

UnitConnection::~UnitConnection() {
    // Requests left unread would make close() reset the connection, and a reset may cost the
    // console the replies it has not read yet; it gets an orderly end instead, unless it has
    // sent more than the drain reads.
    std::array<std::uint8_t, 4096> sink{};
    for (std::size_t drained = 0; drained < kMaxDrainBytes;) {
        const ssize_t got = ::recv(socket_, sink.data(), sink.size(), 0);
        if (got <= 0) {
            break;
        }
        drained += static_cast<std::size_t>(got);
    }
    ::close(socket_);
}

bool UnitConnection::receive() {
    // Reads until the socket is empty or the buffer full, so that a console that sent its last
    // bytes and closed is seen closed in the same pass, before a newcomer is offered its unit.
    moveUnreadToFront();
    while (incomingRoom() > 0) {
        const ssize_t got = ::recv(socket_, incoming_.data() + incomingEnd_, incomingRoom(), 0);
        if (got == 0) {
            inputEnded_ = true;
            return true;
        }
        if (got < 0) {
            return errno == EINTR || WouldBlock(errno);
        }
        incomingEnd_ += static_cast<std::size_t>(got);
    }
    return true;
}

void UnitConnection::moveUnreadToFront() {
    const std::size_t unread = unreadBytes();
    std::memmove(incoming_.data(), incoming_.data() + incomingBegin_, unread);
    incomingBegin_ = 0;
    incomingEnd_ = unread;
}

bool UnitConnection::canTakeRequest() const {
    return !closing_ && !repliesBackedUp() && hasWholeRequest();
}

std::optional<FrameBytes> UnitConnection::takeRequest(SimTime now) {
    if (!canTakeRequest()) {
        return std::nullopt;
    }
    FrameBytes request{};
    std::copy_n(incoming_.begin() + static_cast<long>(incomingBegin_), kFrameSize, request.begin());
    incomingBegin_ += kFrameSize;
    lastActivity_ = now;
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
    queuedReplyBytes_ += reply.size();
}

bool UnitConnection::flush(SimTime now) {
    for (int sends = 0;
         sends < kMaxSendsPerFlush && !outgoing_.empty() && outgoing_.front().due <= now; ++sends) {
        Piece& piece = outgoing_.front();
        const ssize_t written = ::send(socket_, piece.bytes.data() + piece.sent,
                                       piece.bytes.size() - piece.sent, MSG_NOSIGNAL);
        if (written < 0) {
            return errno == EINTR || WouldBlock(errno);
        }
        piece.sent += static_cast<std::size_t>(written);
        queuedReplyBytes_ -= static_cast<std::size_t>(written);
        lastActivity_ = now;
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
    // A console that sends without reading its replies is not read from until it catches up,
    // so a flood of requests cannot make the simulator hoard requests or replies without bound.
    if (!closing_ && !inputEnded_ && !repliesBackedUp() && unreadBytes() < incoming_.size()) {
        events |= POLLIN;
    }
    // A piece that is due but still queued means the socket's buffer was full.
    if (!outgoing_.empty() && outgoing_.front().due <= now) {
        events |= POLLOUT;
    }
    return events;
}

SimTime UnitConnection::idleDeadline(SimDuration limit) const {
    return std::max(lastActivity_, lastDue_) + limit;
}

}  // namespace orvanta::sim

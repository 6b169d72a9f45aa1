#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "protocol/command_frame.h"
#include "sim/fault_plan.h"
#include "sim/sim_clock.h"

namespace orvanta::sim {

// One console connection to one simulated unit: gathers the bytes of requests as they come
// and holds the replies (or their pieces) until they fall due and the socket takes them.
// Owns the socket, which must be non-blocking.
//
// Every call does a bounded amount of work whatever the console sends: at most
// kRequestBufferFrames requests are held unread, and while kMaxQueuedReplyBytes of replies wait
// for a console that does not read them, no request is taken and nothing more is read.
class UnitConnection {
public:
    static constexpr std::size_t kRequestBufferFrames = 32;
    static constexpr std::size_t kMaxQueuedReplyBytes = std::size_t{64} * 1024;

    UnitConnection(int socket, int unit, SimTime now);
    ~UnitConnection();
    UnitConnection(const UnitConnection&) = delete;
    UnitConnection& operator=(const UnitConnection&) = delete;

    int socket() const { return socket_; }
    int unit() const { return unit_; }

    // Reads what has arrived, as far as the request buffer has room. False when the connection
    // failed; a console that has ended its sending is seen in inputEnded().
    bool receive();
    // The console has shut its sending side (or closed): no more requests will come.
    bool inputEnded() const { return inputEnded_; }
    // The next whole request, unless replies are backed up or the connection is closing.
    std::optional<FrameBytes> takeRequest(SimTime now);
    // Whether takeRequest() would give a request now.
    bool canTakeRequest() const;
    bool hasWholeRequest() const { return unreadBytes() >= kFrameSize; }

    void queueReply(const FrameBytes& reply, const FaultPlan& plan, SimTime now);
    // Sends what has fallen due, as far as the socket takes it. False when the connection failed.
    bool flush(SimTime now);
    std::optional<SimTime> nextDue() const;
    // The poll() events to wait for.
    short pollEvents(SimTime now) const;
    // When the connection counts as idle after `limit` without a request taken or a byte of
    // a reply sent; a reply still held back by the fault plan postpones it.
    SimTime idleDeadline(SimDuration limit) const;

    int answered() const { return answered_; }
    void countAnswer() { ++answered_; }
    // Nothing more is read; the connection ends once its last reply has gone.
    void closeOnceFlushed() { closing_ = true; }
    bool isDone() const { return closing_ && outgoing_.empty(); }

private:
    struct Piece {
        SimTime due;
        std::vector<std::uint8_t> bytes;
        std::size_t sent = 0;
    };

    bool repliesBackedUp() const { return queuedReplyBytes_ >= kMaxQueuedReplyBytes; }
    std::size_t unreadBytes() const { return incomingEnd_ - incomingBegin_; }
    std::size_t incomingRoom() const { return incoming_.size() - incomingEnd_; }
    void moveUnreadToFront();

    int socket_;
    int unit_;
    // Requests are read in at incomingEnd_ and taken from incomingBegin_; what is left unread
    // moves to the front before the next read, less than a frame in the usual case.
    std::array<std::uint8_t, kRequestBufferFrames * kFrameSize> incoming_{};
    std::size_t incomingBegin_ = 0;
    std::size_t incomingEnd_ = 0;
    bool inputEnded_ = false;
    std::deque<Piece> outgoing_;
    std::size_t queuedReplyBytes_ = 0;
    SimTime lastDue_{};
    SimTime lastActivity_;
    int answered_ = 0;
    bool closing_ = false;
};

}  // namespace orvanta::sim

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "sim/fault_plan.h"
#include "sim/sim_clock.h"
#include "protocol/command_frame.h"

namespace orvanta::sim {

// One console connection to one simulated unit: gathers the bytes of requests as they come
// and holds the replies (or their pieces) until they fall due and the socket takes them.
// Owns the socket, which must be non-blocking.
class UnitConnection {
public:
    UnitConnection(int socket, int unit);
    ~UnitConnection();
    UnitConnection(const UnitConnection&) = delete;
    UnitConnection& operator=(const UnitConnection&) = delete;

    int socket() const { return socket_; }
    int unit() const { return unit_; }

    // Reads what has arrived. False when the peer has closed its end or the connection failed.
    bool receive();
    // The next whole request, once all 85 bytes of it have arrived.
    std::optional<FrameBytes> takeRequest();

    void queueReply(const FrameBytes& reply, const FaultPlan& plan, SimTime now);
    // Sends what has fallen due, as far as the socket takes it. False when the connection failed.
    bool flush(SimTime now);
    std::optional<SimTime> nextDue() const;
    // The poll() events to wait for.
    short pollEvents(SimTime now) const;

    int answered() const { return answered_; }
    void countAnswer() { ++answered_; }
    // Nothing more is read; the connection ends once its last reply has gone.
    void closeOnceFlushed() { closing_ = true; }
    bool isClosing() const { return closing_; }
    bool isDone() const { return closing_ && outgoing_.empty(); }

private:
    struct Piece {
        SimTime due;
        std::vector<std::uint8_t> bytes;
        std::size_t sent = 0;
    };

    std::size_t queuedBytes() const;

    int socket_;
    int unit_;
    std::vector<std::uint8_t> incoming_;
    std::deque<Piece> outgoing_;
    SimTime lastDue_{};
    int answered_ = 0;
    bool closing_ = false;
};

}  // namespace orvanta::sim

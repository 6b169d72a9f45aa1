#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "protocol/protocol.h"

namespace orvanta::sim {

// A fixed error code in every reply to one command; the command itself is not carried out.
struct ForcedError {
    protocol::CommandCode command{};
    std::int16_t error = 0;

    bool operator==(const ForcedError&) const = default;
};

// How a unit misbehaves, for tests and demonstrations. Counts are per connection: a unit
// that reconnects starts counting again.
struct FaultPlan {
    // Each reply leaves this long after its request arrived (by the simulator's clock).
    std::chrono::milliseconds replyDelay{0};
    // 0 sends each reply whole; otherwise in pieces of this many bytes, one send each,
    // `pieceGap` apart (by the simulator's clock).
    std::size_t pieceSize = 0;
    std::chrono::milliseconds pieceGap{0};
    // After answering this many commands the unit reads on but never answers again.
    std::optional<int> stopAnsweringAfter;
    // After answering this many commands (0: at once) the unit closes the connection.
    std::optional<int> closeAfter;
    std::optional<ForcedError> forcedError;
    // After answering this many commands (0: from the first) the unit answers every GetStatus
    // with count 0: error 0 and the run state in `param` as ever, as the status request itself
    // carries no value.
    std::optional<int> statusCountZeroAfter;

    bool operator==(const FaultPlan&) const = default;
};

}  // namespace orvanta::sim

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "console/reporter.h"
#include "unitlink/command_frame.h"
#include "unitlink/socket_layer.h"
#include "unitlink/unit_table.h"

namespace orvanta {

// How long an exchange waits for a unit's whole reply.
inline constexpr std::chrono::milliseconds kReplyTimeout{1000};
// How long an Open waits for a unit to accept the connection.
inline constexpr std::chrono::milliseconds kConnectTimeout{3000};

// The state the whole console shares: the units, the one request and reply frame, the
// speed percentage and the jog-repeat state. One per program; tests build their own.
struct ConsoleContext {
    ConsoleContext(SocketLayer& socketLayer, Reporter& reporterOut)
        : sockets(socketLayer), reporter(reporterOut) {}

    SocketLayer& sockets;
    Reporter& reporter;

    UnitTable unitTable;
    // Value slots a request does not fill keep what the previous request left in them.
    CommandFrame request{};
    CommandFrame reply{};

    std::chrono::milliseconds replyTimeout = kReplyTimeout;
    std::chrono::milliseconds connectTimeout = kConnectTimeout;

    // Browse speed percentage 0..100, stepped by the speed keys and set by the Speed slider.
    std::int16_t speedPercent = 0;
    // What the jog repeat sends while a jog control is held: -1 = every connected unit.
    std::int32_t jogTarget = 0;
    float jogSpeed = 0.0f;

    // Told when an exchange finds the connection of a unit marked connected broken.
    std::function<void(int unit)> connectionLost;
};

}  // namespace orvanta

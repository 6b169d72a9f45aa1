#pragma once

#include <chrono>
#include <functional>

#include "base/reporter.h"
#include "protocol/command_frame.h"
#include "unitlink/socket_layer.h"
#include "unitlink/unit_table.h"

namespace orvanta {

// How long an exchange waits for a unit's whole reply.
inline constexpr std::chrono::milliseconds kReplyTimeout{1000};
// How long an Open waits for a unit to accept the connection.
inline constexpr std::chrono::milliseconds kConnectTimeout{3000};

// What an exchange with a unit needs: the connections, the one request and reply frame, the
// unit table and where texts go.
struct LinkContext {
    LinkContext(SocketLayer& socketLayer, Reporter& reporterOut)
        : sockets(socketLayer), reporter(reporterOut) {}

    SocketLayer& sockets;
    Reporter& reporter;

    UnitTable unitTable;
    // Value slots a request does not fill keep what the previous request left in them.
    CommandFrame request{};
    CommandFrame reply{};

    std::chrono::milliseconds replyTimeout = kReplyTimeout;
    std::chrono::milliseconds connectTimeout = kConnectTimeout;

    // Told when an exchange finds the connection of a unit marked connected broken.
    std::function<void(int unit)> connectionLost;
};

}  // namespace orvanta

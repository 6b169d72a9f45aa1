#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/task.h"
#include "protocol/protocol.h"
#include "unitlink/link_context.h"

namespace orvanta {

inline constexpr std::uint32_t kLocalAddress = 0x7F000001;  // 127.0.0.1

// What an Open changes on the console's per-unit strip.
class ConnectionMarks {
public:
    virtual ~ConnectionMarks() = default;
    // Shows `text` (or "Connected" when it is empty) on the connect button; the unit counts as
    // connected from now on.
    virtual void MarkUnitConnected(int unit, std::string_view text) = 0;
    virtual void SetConnectButtonText(int unit, std::string_view text) = 0;
};

// Where an Open connects a unit to, as the Connection page holds it at the moment of the Open.
struct UnitDestination {
    std::uint32_t address = 0;  // IPv4, host byte order
    std::string hostName;
    std::uint16_t port = protocol::kDefaultPort;
    bool local = false;    // connect to this machine
    bool useName = false;  // resolve hostName instead of using address
};

// Opens a unit's connection, marks it connected and checks its server version; every failure
// shows on the unit's connect button, in message boxes and in the trace. Nothing waits for it:
// the unit's link comes up once the connection is made.
Task<void> OpenUnit(LinkContext& context, ConnectionMarks& marks, int unit,
                    UnitDestination destination);

}  // namespace orvanta

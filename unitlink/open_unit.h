#pragma once

#include <cstdint>
#include <functional>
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

enum class OpenKind {
    // The Open button (or a connect at start-up): failures raise their boxes.
    ByOperator,
    // The console reopening a unit whose link was lost: failures go to the log only.
    Reconnection,
};

struct OpenOptions {
    OpenKind kind = OpenKind::ByOperator;
    // Told the moment the version request is written on the new link, before anything else can
    // be: where a stop still owed to the unit goes out.
    std::function<void()> versionSent;
    // Told the moment the Open has failed (no connection), before any box says why: from then on
    // the unit is no longer being opened.
    std::function<void()> failed;
};

enum class OpenOutcome {
    Failed,       // no connection (socket, look-up or connect failed)
    NotAnswered,  // connected, but the version request had no reply within the reply bound
    LinkLost,     // connected, but the link was given up before the version request's reply
    Reached,      // connected, and the unit answered the version request
};

// Opens a unit's connection, marks it connected and checks its server version; every failure
// shows on the unit's connect button and in the trace, and in a box or the log. Nothing waits
// for it: the unit's link comes up once the connection is made.
//
// An Open by the operator marks the unit connected as soon as the connection is made. A
// reconnection marks it only once the unit has answered the version request; one the unit does
// not answer closes the connection again: a unit that accepts connections but answers nothing
// (its software frozen) is not back.
Task<OpenOutcome> OpenUnit(LinkContext& context, ConnectionMarks& marks, int unit,
                           UnitDestination destination, OpenOptions options = {});

}  // namespace orvanta

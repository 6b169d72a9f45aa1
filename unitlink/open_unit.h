#pragma once

#include <cstdint>
#include <string>

#include "console/main_window.h"

namespace orvanta {

inline constexpr std::uint16_t kDefaultUnitPort = 53025;
inline constexpr std::uint32_t kLocalAddress = 0x7F000001;  // 127.0.0.1
// The oldest unit server version the console works with.
inline constexpr float kMinimumServerVersion = 1.07f;

// Where an Open connects a unit to, as the Connection page holds it at the moment of the Open.
struct UnitDestination {
    std::uint32_t address = 0;  // IPv4, host byte order
    std::string hostName;
    std::uint16_t port = kDefaultUnitPort;
    bool local = false;    // connect to this machine
    bool useName = false;  // resolve hostName instead of using address
};

// Opens a unit's connection, marks it connected and checks its server version; every failure
// shows on the unit's connect button, in message boxes and in the trace.
void OpenUnit(ConsoleContext& context, MainWindow& mainWindow, int unit,
              const UnitDestination& destination);

}  // namespace orvanta

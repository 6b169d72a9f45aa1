#include "tests/support/simulated_units.h"

#include <chrono>
#include <utility>

#include "unitlink/command_catalogue.h"
#include "unitlink/open_unit.h"

namespace orvanta::testing {

namespace {

constexpr std::chrono::seconds kConnectBound{2};

sim::SimConfig OnAFreePort(sim::SimConfig config) {
    config.port = 0;
    return config;
}

}  // namespace

SimulatedUnits::SimulatedUnits(sim::SimConfig config)
    : server(OnAFreePort(std::move(config)), clock) {}

::testing::AssertionResult SimulatedUnits::start() {
    if (!server.start()) {
        return ::testing::AssertionFailure()
               << "the simulator did not start: " << server.startError();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SimulatedUnits::connect(ConsoleContext& context, int count) {
    for (int unit = 0; unit < count; ++unit) {
        ::testing::AssertionResult connected = ConnectOverLoopback(context, unit, server.port());
        if (!connected) {
            return connected;
        }
        const std::int16_t error = command::GetVersion(context, unit).error;
        if (error != 0) {
            return ::testing::AssertionFailure()
                   << "unit " << unit + 1 << " answered its version check with error " << error;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ConnectOverLoopback(ConsoleContext& context, int unit,
                                               std::uint16_t port) {
    SocketLayer& sockets = context.sockets;
    sockets.startup();
    UnitSlot& slot = context.unitTable.units[unit];
    slot.socket = sockets.createTcpSocket();
    if (!sockets.connect(slot.socket, kLocalAddress, port, kConnectBound)) {
        return ::testing::AssertionFailure() << "unit " << unit + 1 << " did not connect to port "
                                             << port << ": error " << sockets.lastError();
    }
    slot.connected = 1;
    return ::testing::AssertionSuccess();
}

void CloseUnitSockets(ConsoleContext& context) {
    for (UnitSlot& slot : context.unitTable.units) {
        if (slot.socket != kNoSocket) {
            context.sockets.close(slot.socket);
            slot.socket = kNoSocket;
        }
    }
}

}  // namespace orvanta::testing

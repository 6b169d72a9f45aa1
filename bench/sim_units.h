#pragma once

#include "bench/quiet_console.h"
#include "console/console_context.h"
#include "console/unit_supervisor.h"
#include "sim/sim_clock.h"
#include "sim/sim_server.h"
#include "unitlink/posix_socket_layer.h"

namespace orvanta::bench {

// Ten simulated units in this process on a free loopback port, each opened by the console's
// own OpenUnit on real sockets, with the console's main-window logic ready to poll them.
class ConnectedSimUnits {
public:
    ConnectedSimUnits();
    ~ConnectedSimUnits();
    ConnectedSimUnits(const ConnectedSimUnits&) = delete;
    ConnectedSimUnits& operator=(const ConnectedSimUnits&) = delete;

    // False when the simulator did not start, a unit did not open, or an exchange has found a
    // unit's connection broken since.
    bool allConnected() const;
    SocketHandle socket(int unit) const { return context_.unitTable.units[unit].socket; }

    ConsoleContext& context() { return context_; }
    UnitSupervisor& supervisor() { return supervisor_; }
    sim::SimServer& server() { return server_; }

private:
    sim::SteadyClock clock_;
    sim::SimServer server_;
    PosixSocketLayer sockets_;
    QuietReporter reporter_;
    ConsoleContext context_;
    QuietUnitStripView view_;
    StillTimers timers_;
    UnitSupervisor supervisor_;
    bool connectionLost_ = false;
};

}  // namespace orvanta::bench

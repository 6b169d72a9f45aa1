/*
 * Starts a simulator and opens the console's units against it, so that a benchmark begins with
 * live links. The constructor returns nothing about failures; allConnected() reports them
 * afterwards from the loss flag and the unit table.
 */
#include "bench/sim_units.h"

#include <functional>

#include "unitlink/open_unit.h"

namespace orvanta::bench {

namespace {

sim::SimConfig AnyFreePort() {
    sim::SimConfig config;
    config.port = 0;
    return config;
}

}  // namespace

ConnectedSimUnits::ConnectedSimUnits()
    : server_(AnyFreePort(), clock_),
      context_(sockets_, reporter_),
      supervisor_(context_, view_, timers_) {
    // Copied before the handler is replaced, so that the wrapper passes the loss on to the earlier
    // handler and not to itself.
    const std::function<void(int)> showLost = context_.connectionLost;
    context_.connectionLost = [this, showLost](int unit) {
        connectionLost_ = true;
        showLost(unit);
    };
    if (!server_.start()) {
        return;
    }
    sockets_.startup();
    UnitDestination destination;
    destination.address = kLocalAddress;
    // Port 0 was asked for, so the real port is known only once start() has succeeded.
    destination.port = server_.port();
    for (int unit = 0; unit < kUnitCount; ++unit) {
        OpenUnit(context_, supervisor_, unit, destination);
    }
}

ConnectedSimUnits::~ConnectedSimUnits() {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        supervisor_.DisconnectUnit(unit);
    }
}

bool ConnectedSimUnits::allConnected() const {
    if (connectionLost_) {
        return false;
    }
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (!context_.unitTable.isConnected(unit)) {
            return false;
        }
    }
    return true;
}

}  // namespace orvanta::bench

/*
 * Runs the simulator inside the test and links console units to it over loopback TCP. start() has
 * to succeed before connect(), which needs the port the server is bound to. Each unit then goes
 * through ConnectOverLoopback and a version check, both of which run the event loop until their
 * outcome is in.
 */
#include "tests/support/simulated_units.h"

#include <utility>

#include "tests/support/event_loop.h"
#include "tests/support/task_result.h"
#include "unitlink/command_catalogue.h"
#include "unitlink/open_unit.h"

namespace orvanta::test_support {

namespace {

sim::SimConfig OnAFreePort(sim::SimConfig config) {
    // Replaces any port the caller configured, so that simulators running side by side do not
    // collide.
    config.port = 0;
    return config;
}

}  // namespace

// The server is given a reference to one of this object's own clocks, which are declared before it
// and so outlive it.
SimulatedUnits::SimulatedUnits(sim::SimConfig config, SimulatorClock time)
    : server(OnAFreePort(std::move(config)),
             time == SimulatorClock::Manual ? static_cast<sim::SimClock&>(clock) : wallClock) {}

::testing::AssertionResult SimulatedUnits::start() {
    if (!server.start()) {
        return ::testing::AssertionFailure()
               << "the simulator did not start: " << server.startError();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SimulatedUnits::connect(ConsoleContext& context, int count) {
    // Stops at the first unit that fails and leaves the earlier ones connected. Messages count
    // from 1, so index 0 is reported as unit 1.
    for (int unit = 0; unit < count; ++unit) {
        ::testing::AssertionResult connected = ConnectOverLoopback(context, unit, server.port());
        if (!connected) {
            return connected;
        }
        const std::optional<UnitReply> version =
            ResultAfterEvents(command::Send(context, unit, command::GetVersion()));
        if (!version || !version->ok()) {
            return ::testing::AssertionFailure()
                   << "unit " << unit + 1 << " did not answer its version check";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ConnectOverLoopback(LinkContext& context, int unit, std::uint16_t port) {
    std::unique_ptr<UnitSocket> socket = context.network.createSocket();
    // Empty until the connect finishes. If the wait ends without an outcome, the message shows
    // error 0.
    std::optional<std::uint32_t> error;
    socket->connectTo(kLocalAddress, port, [&](std::uint32_t outcome) { error = outcome; });
    if (!RunEventsUntil([&] { return error.has_value(); }) || *error != 0) {
        return ::testing::AssertionFailure() << "unit " << unit + 1 << " did not connect to port "
                                             << port << ": error " << error.value_or(0);
    }
    // The link takes over the socket only once it is connected; on the failure path above, the
    // socket is destroyed on return.
    context.link(unit).attach(std::move(socket), "localhost");
    context.unitTable.units[unit].connected = 1;
    return ::testing::AssertionSuccess();
}

}  // namespace orvanta::test_support

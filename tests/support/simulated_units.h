#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "console/console_context.h"
#include "sim/sim_clock.h"
#include "sim/sim_server.h"

namespace orvanta::test_support {

// What the simulator's units and fault delays run on.
enum class SimulatorClock {
    Manual,  // `clock`, which moves only when the test advances it
    Wall,    // `wallClock`, for the benchmarks: delayed replies fall due by themselves
};

// The unit simulator in this process on a free loopback port, on a clock that moves only when
// the test advances it unless told to run on the wall clock.
class SimulatedUnits {
public:
    // Serves as `config` says, but on a free port.
    explicit SimulatedUnits(sim::SimConfig config = {},
                            SimulatorClock time = SimulatorClock::Manual);

    // Binds and starts serving; a failure says why the simulator could not.
    ::testing::AssertionResult start();
    // Connects units 0..count-1 of `context` (whose network must be a real one) and marks them
    // connected. The simulator gives each connection the lowest free slot, so each unit's
    // version check is answered before the next unit connects: unit i of the console is
    // simulated unit i.
    ::testing::AssertionResult connect(ConsoleContext& context, int count);

    sim::ManualClock clock;
    sim::SteadyClock wallClock;
    sim::SimServer server;
};

// Connects `unit` of `context` over its network to a peer on this machine's `port` and marks
// it connected.
::testing::AssertionResult ConnectOverLoopback(LinkContext& context, int unit, std::uint16_t port);

}  // namespace orvanta::test_support

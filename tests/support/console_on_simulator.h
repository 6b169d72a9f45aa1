#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "platform/qt_unit_network.h"
#include "tests/support/console_harness.h"
#include "tests/support/simulated_units.h"

namespace orvanta::test_support {

// The console's logic (its context, unit supervisor and status poll) over real loopback sockets
// to the unit simulator. Both clocks move only when the test moves them: the simulator's (its
// units' motion and fault delays) and the console's (its reply and connect bounds). Timers fire
// only when a test fires them.
class ConsoleOnSimulator {
public:
    explicit ConsoleOnSimulator(sim::SimConfig config = {});
    ConsoleOnSimulator(const ConsoleOnSimulator&) = delete;
    ConsoleOnSimulator& operator=(const ConsoleOnSimulator&) = delete;
    ~ConsoleOnSimulator();

    // Starts the simulator and the console's poll timer.
    ::testing::AssertionResult start();
    // Opens units 0..count-1 against the simulator the way the Open button does, so unit i is
    // the simulator's unit i; the texts of the opening are cleared.
    ::testing::AssertionResult openUnits(int count);
    // Opens one unit against any peer on this machine.
    ::testing::AssertionResult openUnit(int unit, std::uint16_t port);

    // Lets the sockets deliver until no request waits for a reply on any link. With a step, the
    // simulator's clock moves on by it whenever the sockets fall quiet, so delayed replies and
    // replies in pieces come out.
    ::testing::AssertionResult settle(std::chrono::milliseconds simulatorStep = {});
    // One status poll of every unit, settled.
    void poll();

    // Places each open unit at its own run state and frame (see placedState / placedFrame).
    void placeUnits(int count);
    static std::int16_t placedState(int unit);
    static float placedFrame(int unit);
    // Whether the strip shows the unit as placed.
    void expectStripShowsPlacedUnit(int unit) const;
    // The simulator's log lines of one unit (by index), oldest first.
    std::vector<std::string> commandsTakenBy(int unit);
    std::string brokenConnectionTrace(int unit) const;

    SimulatedUnits sim;
    platform::QtUnitNetwork network;
    ConsoleHarness harness{network};

private:
    sim::SimConfig loggingEveryCommand(sim::SimConfig config);

    std::mutex logMutex_;
    std::vector<std::string> log_;
};

}  // namespace orvanta::test_support

#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "tests/robustness/clock_stepping_socket_layer.h"
#include "tests/support/console_rig.h"
#include "tests/support/simulated_units.h"

namespace orvanta::testing {

// The console's logic (its context, main window and status poll) over real loopback sockets
// to the unit simulator, on a clock the test steps. Replies are bounded short, so a fault
// costs the suite a fraction of a second; timers fire only when a test fires them.
class ConsoleOnSimulator : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds kShortReplyBound{200};

    void SetUp() override;
    void TearDown() override;

    // Opens units 0..count-1 against the simulator the way the Open button does, so unit i
    // is the simulator's unit i.
    void openUnits(int count);
    // Opens one unit against any peer on this machine; the texts of the opening are cleared.
    void openUnit(int unit, std::uint16_t port);
    // Places each open unit at its own run state and frame (see placedState / placedFrame).
    void placeUnits(int count);
    static std::int16_t placedState(int unit);
    static float placedFrame(int unit);
    void poll() { rig_.window.onTimer(kStatusPollTimerId); }

    // Whether the main window's strip shows the unit as placed.
    void expectStripShowsPlacedUnit(int unit) const;
    // The simulator's log lines of one unit (by index), oldest first.
    std::vector<std::string> commandsTakenBy(int unit);
    std::string brokenConnectionTrace(int unit) const;

    SimulatedUnits sim_{loggingEveryCommand()};
    ClockSteppingSocketLayer sockets_{sim_.clock};
    ConsoleRig rig_{sockets_};

private:
    sim::SimConfig loggingEveryCommand();

    std::mutex logMutex_;
    std::vector<std::string> log_;
};

}  // namespace orvanta::testing

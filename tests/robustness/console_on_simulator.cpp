/*
 * Connects a console rig to the simulator and gives tests known values to compare. placedState()
 * and placedFrame() compute a unit's state and frame from its index alone, so placing a unit and
 * checking the strip need no shared record. Units must be opened before they are placed, and a
 * poll comes between placing and checking. Logged commands collect in log_ under logMutex_.
 */
#include "tests/robustness/console_on_simulator.h"

#include <gmock/gmock.h>

#include <array>

#include "base/text_helpers.h"
#include "base/truncate_to_int.h"
#include "unitlink/open_unit.h"

namespace orvanta::testing {

namespace {

// Run states in which a simulated unit stands still, so its frame stays where it was placed.
constexpr std::array<std::int16_t, 3> kStillStates = {0, run_state::kGotoReady,
                                                      run_state::kShootReady};

}  // namespace

sim::SimConfig ConsoleOnSimulator::loggingEveryCommand() {
    sim::SimConfig config;
    // This runs while sim_ is being built, before log_ and logMutex_ exist, so the callback may
    // only be called later, once commands arrive.
    config.commandLog = [this](const std::string& line) {
        std::lock_guard lock(logMutex_);
        log_.push_back(line);
    };
    return config;
}

void ConsoleOnSimulator::SetUp() {
    ASSERT_TRUE(sim_.start());
    ASSERT_EQ(sockets_.startup(), 0u);
    rig_.context.replyTimeout = kShortReplyBound;
    rig_.window.Initialise();
}

void ConsoleOnSimulator::TearDown() {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        rig_.window.DisconnectUnit(unit);
    }
    // Stopped here because log_ and logMutex_ are declared after sim_ and so are destroyed before
    // it.
    sim_.server.stop();
}

void ConsoleOnSimulator::openUnits(int count) {
    for (int unit = 0; unit < count; ++unit) {
        // A failed ASSERT leaves openUnit() only, and the loop goes on to the next unit.
        openUnit(unit, sim_.server.port());
    }
}

void ConsoleOnSimulator::openUnit(int unit, std::uint16_t port) {
    UnitDestination destination;
    destination.address = kLocalAddress;
    destination.port = port;
    OpenUnit(rig_.context, rig_.window, unit, destination);
    ASSERT_TRUE(rig_.context.unitTable.isConnected(unit)) << "unit " << unit + 1;
    // Checked before the clear below, which would wipe the evidence.
    ASSERT_THAT(rig_.reporter.boxes, ::testing::IsEmpty());
    rig_.reporter.clear();
}

void ConsoleOnSimulator::placeUnits(int count) {
    for (int unit = 0; unit < count; ++unit) {
        ASSERT_TRUE(sim_.server.placeUnit(unit, placedState(unit), placedFrame(unit)));
    }
}

std::int16_t ConsoleOnSimulator::placedState(int unit) {
    // The states repeat every three units: unit 3 gets the same state as unit 0.
    return kStillStates[static_cast<std::size_t>(unit) % kStillStates.size()];
}

float ConsoleOnSimulator::placedFrame(int unit) {
    // Unit 0 gets 100.5 and unit 1 gets 200.5. The half shows that the strip cuts the fraction
    // off: 100.5 must appear as 100, padded to six characters.
    return 100.0f * static_cast<float>(unit + 1) + 0.5f;
}

void ConsoleOnSimulator::expectStripShowsPlacedUnit(int unit) const {
    EXPECT_EQ(rig_.windowView.statusButtons[unit], RunStateText(placedState(unit)))
        << "unit " << unit + 1;
    EXPECT_EQ(rig_.windowView.frameCounts[unit],
              FormatBounded("%6d", TruncateToInt(placedFrame(unit))))
        << "unit " << unit + 1;
}

std::vector<std::string> ConsoleOnSimulator::commandsTakenBy(int unit) {
    // The trailing blank keeps unit 1 from also matching lines of unit 10.
    const std::string prefix = "unit " + std::to_string(unit + 1) + " ";
    std::lock_guard lock(logMutex_);
    std::vector<std::string> lines;
    for (const std::string& line : log_) {
        if (line.starts_with(prefix)) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string ConsoleOnSimulator::brokenConnectionTrace(int unit) const {
    // Uses the socket number the unit table holds at the time of the call.
    return FormatBounded("Connection broken socket %d Error\n",
                         rig_.context.unitTable.units[unit].socket);
}

}  // namespace orvanta::testing

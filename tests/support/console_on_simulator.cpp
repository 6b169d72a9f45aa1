/*
 * Runs the console's supervisor against the unit simulator over loopback sockets and gives tests
 * steps that finish only when the replies are in. A test calls start, then openUnits or openUnit,
 * and afterwards polls or places units; settle pumps the event loop until no link has a request
 * waiting. The simulator's command log is collected here under a mutex and read back per unit.
 * Real time serves only to bound the waits, while the simulator's clock moves in explicit steps.
 */
#include "tests/support/console_on_simulator.h"

#include <array>

#include "base/text_helpers.h"
#include "base/truncate_to_int.h"
#include "tests/support/event_loop.h"
#include "unitlink/open_unit.h"

namespace orvanta::test_support {

namespace {

// Run states in which a simulated unit stands still, so its frame stays where it was placed.
constexpr std::array<std::int16_t, 3> kStillStates = {0, run_state::kGotoReady,
                                                      run_state::kShootReady};

// Looks at every link, including those of units that were not opened, so one outstanding request
// anywhere keeps settle going.
bool NoRequestWaits(const LinkContext& context) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (context.link(unit).waitingRequests() != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The log function has to be in the configuration before sim is constructed. It captures this
// while log_ and logMutex_ are not yet constructed, so at this point it may be stored but not
// called.
ConsoleOnSimulator::ConsoleOnSimulator(sim::SimConfig config)
    : sim(loggingEveryCommand(std::move(config))) {}

ConsoleOnSimulator::~ConsoleOnSimulator() {
    // Units are disconnected first, while the network and the simulator still exist. The server is
    // then stopped before the members go, because log_ and logMutex_ are destroyed ahead of sim
    // and the log function uses both.
    for (int unit = 0; unit < kUnitCount; ++unit) {
        harness.supervisor.DisconnectUnit(unit);
    }
    sim.server.stop();
}

sim::SimConfig ConsoleOnSimulator::loggingEveryCommand(sim::SimConfig config) {
    // Replaces a commandLog set by the caller. The lock pairs with the one in commandsTakenBy, so
    // a line can be added while a test reads the log.
    config.commandLog = [this](const std::string& line) {
        std::lock_guard lock(logMutex_);
        log_.push_back(line);
    };
    return config;
}

::testing::AssertionResult ConsoleOnSimulator::start() {
    ::testing::AssertionResult started = sim.start();
    harness.supervisor.Initialise();
    // Drops the texts of the start-up, so that a test sees only those it causes itself.
    harness.reporter.clear();
    return started;
}

::testing::AssertionResult ConsoleOnSimulator::openUnits(int count) {
    // One unit is opened completely before the next connects, which keeps both sides' numbering in
    // step. The first failure ends the loop and leaves the earlier units open.
    for (int unit = 0; unit < count; ++unit) {
        ::testing::AssertionResult opened = openUnit(unit, sim.server.port());
        if (!opened) {
            return opened;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ConsoleOnSimulator::openUnit(int unit, std::uint16_t port) {
    UnitDestination destination;
    destination.address = kLocalAddress;
    destination.port = port;
    harness.supervisor.Open(unit, destination);
    // Being connected is not enough: the requests sent on opening have to be answered too, or
    // their replies would mix with the test's own.
    const bool opened = RunEventsUntil([&] {
        return harness.context.unitTable.isConnected(unit) &&
               harness.context.link(unit).waitingRequests() == 0;
    });
    // A message box counts as a failure even when the unit connected.
    if (!opened || !harness.reporter.boxes.empty()) {
        return ::testing::AssertionFailure()
               << "unit " << unit + 1
               << " did not open: " << harness.stripView.connectButtons[unit];
    }
    harness.reporter.clear();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ConsoleOnSimulator::settle(std::chrono::milliseconds simulatorStep) {
    // With a step, the sockets get 5 ms of real time to deliver before the simulator's clock
    // moves; without one, nothing but the sockets can bring a reply, so the full bound is allowed.
    // For a reply delayed by 300 ms, a step of 100 ms takes three rounds.
    constexpr std::chrono::milliseconds kQuietFor{5};
    const auto deadline = std::chrono::steady_clock::now() + kEventLoopBound;
    while (!NoRequestWaits(harness.context)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return ::testing::AssertionFailure() << "requests still wait for their replies";
        }
        RunEventsUntil([&] { return NoRequestWaits(harness.context); },
                       simulatorStep.count() > 0 ? kQuietFor : kEventLoopBound);
        // The clock moves on even if the last reply came during this round, so it may end one step
        // further than the replies needed.
        if (simulatorStep.count() > 0) {
            sim.clock.advance(simulatorStep);
        }
    }
    return ::testing::AssertionSuccess();
}

void ConsoleOnSimulator::poll() {
    harness.supervisor.onTimer(kStatusPollTimerId);
    EXPECT_TRUE(settle());
}

void ConsoleOnSimulator::placeUnits(int count) {
    for (int unit = 0; unit < count; ++unit) {
        // A failed ASSERT leaves only this function; the calling test goes on unless it checks for
        // the failure.
        ASSERT_TRUE(sim.server.placeUnit(unit, placedState(unit), placedFrame(unit)));
    }
}

std::int16_t ConsoleOnSimulator::placedState(int unit) {
    // The states repeat with the unit number: unit 0 gets 0, unit 1 kGotoReady, unit 2 kShootReady
    // and unit 3 is back at 0.
    return kStillStates[static_cast<std::size_t>(unit) % kStillStates.size()];
}

float ConsoleOnSimulator::placedFrame(int unit) {
    // Differs for each unit, 100.5 for unit 0 and 200.5 for unit 1, so mixed-up units show. The
    // half makes the strip's truncation visible: 100.5 appears as 100, padded to six characters.
    return 100.0f * static_cast<float>(unit + 1) + 0.5f;
}

void ConsoleOnSimulator::expectStripShowsPlacedUnit(int unit) const {
    EXPECT_EQ(harness.stripView.statusButtons[unit], RunStateText(placedState(unit)))
        << "unit " << unit + 1;
    EXPECT_EQ(harness.stripView.frameCounts[unit],
              FormatBounded("%6d", TruncateToInt(placedFrame(unit))))
        << "unit " << unit + 1;
}

std::vector<std::string> ConsoleOnSimulator::commandsTakenBy(int unit) {
    // The trailing space keeps "unit 1 " from also matching the lines of unit 10.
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
    return FormatBounded("Connection broken socket %d Error\n",
                         harness.context.link(unit).socketHandle());
}

}  // namespace orvanta::test_support

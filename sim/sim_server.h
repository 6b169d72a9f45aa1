#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/protocol.h"
#include "sim/fault_plan.h"
#include "sim/sim_clock.h"
#include "sim/unit_connection.h"
#include "sim/unit_model.h"

namespace orvanta::sim {

// How long the listener rests after running out of file descriptors (see SimServer).
inline constexpr std::chrono::milliseconds kListenerRest{100};

struct SimConfig {
    std::string bindAddress = "127.0.0.1";        // dotted IPv4; "0.0.0.0" for every interface
    std::uint16_t port = protocol::kDefaultPort;  // 0 picks a free port; see SimServer::port()
    int units = protocol::kUnitCount;
    UnitSettings unit;
    FaultPlan faults;                     // every unit without a plan of its own
    std::map<int, FaultPlan> unitFaults;  // by unit index
    // A connection that has had no request taken and no reply byte sent for this long (by the
    // simulator's clock) is closed and frees its unit; 0 keeps idle connections for ever.
    std::chrono::milliseconds idleTimeout{0};
    // Told one line per command received (see CommandLogLine), on the server's thread with the
    // server's lock held: it must not call back into the server.
    std::function<void(const std::string& line)> commandLog;
};

// "unit 3 (1,5) Goto value 0 -> error 0, run state 5": the unit's number (index + 1), the
// command, request value 0, and the reply's error and the run state after the command.
// A reply with count 0 ends in ", count 0"; a command the unit leaves unanswered ends in
// "-> no reply".
std::string CommandLogLine(int unit, const CommandFrame& request,
                           const std::optional<CommandFrame>& reply, std::int16_t runState);

// Simulated units behind one TCP listener. Each accepted connection is one unit with its own
// state, in the lowest free unit slot; a closed connection frees its slot and the slot's unit
// starts afresh (a unit placed before its console connects keeps that placing). Connections beyond
// the unit count are closed at once. A console that ends its sending is still answered before
// its connection closes. The server runs on its own thread; every public call is thread-safe.
//
// No console can hold the others up: each pass of the server thread reads, answers and sends a
// bounded amount for each connection in turn (see UnitConnection), so every unit is served on
// every pass and stop() returns after the pass under way.
class SimServer {
public:
    SimServer(SimConfig config, SimClock& clock);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Binds and starts serving. False, with startError() saying why, when it cannot.
    bool start();
    // Closes every connection and the listener; returns once the server thread has ended.
    void stop();
    std::string startError() const { return startError_; }
    // The bound port, also when the configuration asked for port 0.
    std::uint16_t port() const { return port_; }

    int connectedUnits() const;
    // How often a waiting connection could not be accepted for want of a file descriptor
    // (EMFILE, ENFILE). After each such failure the listener rests: no connection is accepted
    // until one closes or kListenerRest passes (by the simulator's clock), so that connections
    // waiting in the backlog do not keep the server thread busy.
    int descriptorShortages() const;
    // The unit in slot `unit` (index) as of now, or nothing for an index outside the slots.
    std::optional<UnitSnapshot> unitState(int unit);
    // Puts a unit into a run state at a frame (see UnitModel::place). False for a bad index.
    bool placeUnit(int unit, std::int16_t runState, float frame);
    void setFaults(const FaultPlan& plan);
    // Gives one unit its own plan, or with nothing returns it to the simulator-wide plan.
    bool setUnitFaults(int unit, std::optional<FaultPlan> plan);

private:
    struct UnitSlot {
        UnitModel model;
        std::optional<FaultPlan> faults;
        bool occupied = false;
    };

    bool bindListener();
    void serve();
    std::vector<pollfd> watchList(SimTime now) const;
    int pollTimeoutMs(SimTime now) const;
    void serviceConnections(const std::vector<pollfd>& watched, SimTime now);
    bool serviceConnection(UnitConnection& connection, short revents, SimTime now);
    void serveRequests(UnitConnection& connection, SimTime now);
    bool isIdle(const UnitConnection& connection, SimTime now) const;
    void handleRequest(UnitConnection& connection, const FrameBytes& bytes, SimTime now);
    bool listenerRests(SimTime now) const;
    void acceptConnection(SimTime now);
    void closeConnection(std::size_t index, SimTime now);
    const FaultPlan& faultsFor(int unit) const;
    void wake();
    void drainWakePipe();

    SimConfig config_;
    SimClock& clock_;
    std::string startError_;
    std::uint16_t port_ = 0;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::optional<SimClock::WatcherId> clockWatcher_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;

    mutable std::mutex mutex_;
    std::vector<UnitSlot> slots_;
    std::vector<std::unique_ptr<UnitConnection>> connections_;
    // Set when an accept ran out of file descriptors: the listener is not watched until then.
    std::optional<SimTime> listenerRestsUntil_;
    int descriptorShortages_ = 0;
};

}  // namespace orvanta::sim

/*
 * Serves simulated units over TCP from one thread that loops around poll(). An accepted connection
 * takes the first free unit slot and keeps it until it closes, when the slot gets a fresh model. A
 * request passes from its connection through the fault plan and the unit's model to a queued
 * reply, which is flushed when due. The public methods share slots, connections and fault plans
 * with that thread under mutex_. Stopping and steps of a manual clock reach a waiting poll()
 * through a pipe.
 */
#include "sim/sim_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/text_helpers.h"

namespace orvanta::sim {

namespace {

// What poll() watches: the wake-up pipe, the listener, then each connection in turn.
constexpr std::size_t kListenerSlot = 1;
// connections_[i] is watched at index 2 + i, so watchList() must keep the first two entries even
// when the listener rests.
constexpr std::size_t kFirstConnectionSlot = 2;
// Requests answered per connection and pass: a console that sends many at once waits its
// turn behind the other units, pass by pass.
constexpr int kRequestsPerPass = 8;

// The magic is compared too, so a frame with a bad one matches no command, whatever its code bytes
// say.
bool Asks(const CommandFrame& request, protocol::CommandCode command) {
    return request.magic == kFrameMagic &&
           protocol::CommandCode{request.major, request.minor} == command;
}

bool IsForced(const FaultPlan& plan, const CommandFrame& request) {
    return plan.forcedError && Asks(request, plan.forcedError->command);
}

// `answered` does not yet include the reply being made: with statusCountZeroAfter at 2, the third
// reply is the first that can lose its count.
bool IsStatusWithoutCount(const FaultPlan& plan, const CommandFrame& request, int answered) {
    return plan.statusCountZeroAfter && answered >= *plan.statusCountZeroAfter &&
           Asks(request, protocol::command_code::kGetStatus);
}

// Rounds up so that poll() does not time out before the moment waited for: 1.2 ms gives 2, where
// cutting to 1 would wake the loop with nothing due yet.
int CeilMilliseconds(SimDuration duration) {
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(duration).count());
}

}  // namespace

// `unit` counts from 0 and is shown from 1. Without a reply the line ends in "no reply" and the
// run state is left out.
std::string CommandLogLine(int unit, const CommandFrame& request,
                           const std::optional<CommandFrame>& reply, std::int16_t runState) {
    const std::string name(request.magic == kFrameMagic
                               ? UnitCommandName(request.major, request.minor)
                               : std::string_view("BadMagic"));
    const std::string command =
        FormatBounded("unit %d (%u,%u) %s value %g -> ", unit + 1, unsigned{request.major},
                      unsigned{request.minor}, name.c_str(), double{request.values[0]});
    if (!reply) {
        return command + "no reply";
    }
    return command + FormatBounded("error %d, run state %d%s", reply->error, runState,
                                   reply->count == 0 ? ", count 0" : "");
}

// A unit without a plan of its own gets an empty one rather than a copy of the shared plan, so a
// later setFaults() still reaches it.
SimServer::SimServer(SimConfig config, SimClock& clock)
    : config_(std::move(config)), clock_(clock) {
    const SimTime now = clock_.now();
    for (int unit = 0; unit < config_.units; ++unit) {
        const auto own = config_.unitFaults.find(unit);
        slots_.push_back({UnitModel(config_.unit, now), own == config_.unitFaults.end()
                                                            ? std::nullopt
                                                            : std::optional(own->second)});
    }
}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined first.
SimServer::~SimServer() {
    stop();
}

bool SimServer::start() {
    if (thread_.joinable()) {
        startError_ = "already running";
        return false;
    }
    int pipeEnds[2];
    // Both ends are non-blocking: drainWakePipe() reads until the pipe is empty and would
    // otherwise hang there, and wake() would block its caller on a full pipe.
    if (::pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) {
        startError_ = std::string("cannot make a wake-up pipe: ") + std::strerror(errno);
        return false;
    }
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    // bindListener() cleans up its own socket on failure, which leaves the two pipe ends to close
    // here.
    if (!bindListener()) {
        ::close(wakeRead_);
        ::close(wakeWrite_);
        return false;
    }
    stopping_ = false;
    // The watcher writes to the pipe, so it is added only once the pipe is open.
    clockWatcher_ = clock_.addWatcher([this] { wake(); });
    thread_ = std::thread([this] { serve(); });
    return true;
}

// With port 0 the system picks a free port. getsockname() writes the address really bound back
// into `record`, and port_ is taken from there.
bool SimServer::bindListener() {
    sockaddr_in record{};
    record.sin_family = AF_INET;
    record.sin_port = htons(config_.port);
    if (::inet_pton(AF_INET, config_.bindAddress.c_str(), &record.sin_addr) != 1) {
        startError_ = "not an IPv4 address: " + config_.bindAddress;
        return false;
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    socklen_t length = sizeof record;
    // The chain stops at the first call that fails, so errno still belongs to that call when the
    // message is built. The message comes before close(), which may change errno. SO_REUSEADDR
    // lets a restarted server bind while old connections on the port linger in TIME_WAIT.
    const bool listening =
        listener_ >= 0 && ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&record), sizeof record) == 0 &&
        ::listen(listener_, SOMAXCONN) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&record), &length) == 0;
    if (!listening) {
        startError_ = FormatBounded("cannot listen on %s:%u: %s", config_.bindAddress.c_str(),
                                    unsigned{config_.port}, std::strerror(errno));
        if (listener_ >= 0) {
            ::close(listener_);
        }
        listener_ = -1;
        return false;
    }
    port_ = ntohs(record.sin_port);
    return true;
}

void SimServer::stop() {
    if (!thread_.joinable()) {
        return;
    }
    // The watcher goes first: after this no clock step can write to the pipe, whose descriptors
    // are closed below.
    clock_.removeWatcher(*clockWatcher_);
    clockWatcher_.reset();
    // Set before the wake-up, so that the thread finds it true when poll() returns.
    stopping_ = true;
    wake();
    // Joined before mutex_ is taken, because the thread may need the mutex to finish its pass;
    // holding it here would deadlock.
    thread_.join();
    std::lock_guard lock(mutex_);
    const SimTime now = clock_.now();
    // Closing through closeConnection() also frees the slots and resets the models, so a later
    // start() begins with fresh units.
    while (!connections_.empty()) {
        closeConnection(connections_.size() - 1, now);
    }
    for (const int descriptor : {listener_, wakeRead_, wakeWrite_}) {
        ::close(descriptor);
    }
    listener_ = wakeRead_ = wakeWrite_ = -1;
}

int SimServer::connectedUnits() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(connections_.size());
}

int SimServer::descriptorShortages() const {
    std::lock_guard lock(mutex_);
    return descriptorShortages_;
}

std::optional<UnitSnapshot> SimServer::unitState(int unit) {
    std::lock_guard lock(mutex_);
    if (unit < 0 || unit >= config_.units) {
        return std::nullopt;
    }
    // The model moves only when told the time, so it is brought up to now before it is read.
    slots_[unit].model.advanceTo(clock_.now());
    return slots_[unit].model.snapshot();
}

bool SimServer::placeUnit(int unit, std::int16_t runState, float frame) {
    std::lock_guard lock(mutex_);
    if (unit < 0 || unit >= config_.units) {
        return false;
    }
    slots_[unit].model.place(runState, frame, clock_.now());
    return true;
}

// The plan is looked up for each request, so open connections follow the change from their next
// request on. Units with a plan of their own keep it.
void SimServer::setFaults(const FaultPlan& plan) {
    std::lock_guard lock(mutex_);
    config_.faults = plan;
}

// An empty plan puts the unit back on the shared one.
bool SimServer::setUnitFaults(int unit, std::optional<FaultPlan> plan) {
    std::lock_guard lock(mutex_);
    if (unit < 0 || unit >= config_.units) {
        return false;
    }
    slots_[unit].faults = plan;
    return true;
}

// A unit's own plan replaces the shared one whole; the two are not merged. The reference points
// into guarded state, so the caller must hold mutex_ for as long as it uses it.
const FaultPlan& SimServer::faultsFor(int unit) const {
    const std::optional<FaultPlan>& own = slots_[unit].faults;
    return own ? *own : config_.faults;
}

void SimServer::serve() {
    while (!stopping_) {
        std::vector<pollfd> watched;
        int timeoutMs = -1;
        {
            // The mutex is released before poll(), so other threads can use the server while it
            // waits. Only this thread adds or removes connections while it runs, so the indexes in
            // `watched` still fit afterwards.
            std::lock_guard lock(mutex_);
            const SimTime now = clock_.now();
            watched = watchList(now);
            timeoutMs = pollTimeoutMs(now);
        }
        if (::poll(watched.data(), watched.size(), timeoutMs) < 0 && errno != EINTR) {
            return;
        }
        if (stopping_) {
            return;
        }
        // Drained before the work is done: a wake-up that arrives later stays in the pipe and ends
        // the next poll() at once.
        drainWakePipe();
        std::lock_guard lock(mutex_);
        // The clock is read again because poll() may have waited a long time.
        const SimTime now = clock_.now();
        // Closed connections first, so that a unit slot freed just now can take a newcomer.
        serviceConnections(watched, now);
        if ((watched[kListenerSlot].revents & POLLIN) != 0) {
            acceptConnection(now);
        }
    }
}

std::vector<pollfd> SimServer::watchList(SimTime now) const {
    // A resting listener is watched for no events. A connection it cannot accept would keep it
    // readable and make poll() return at once, over and over.
    const short listenerEvents = listenerRests(now) ? 0 : POLLIN;
    std::vector<pollfd> watched{{wakeRead_, POLLIN, 0}, {listener_, listenerEvents, 0}};
    for (const auto& connection : connections_) {
        watched.push_back({connection->socket(), connection->pollEvents(now), 0});
    }
    return watched;
}

// Gives 0 for work already waiting, -1 for no time limit, or the time to the nearest deadline. On
// a steady clock, replies due in 3.4 ms and 10 ms with an idle deadline 60 s away give 4.
int SimServer::pollTimeoutMs(SimTime now) const {
    // Requests the previous pass left for their turn are answered without waiting.
    if (std::any_of(connections_.begin(), connections_.end(),
                    [](const auto& connection) { return connection->canTakeRequest(); })) {
        return 0;
    }
    // A manual clock wakes the loop itself when it moves.
    if (!clock_.runsByItself()) {
        return -1;
    }
    std::optional<SimTime> earliest;
    const auto consider = [&](SimTime when) {
        if (when > now && (!earliest || when < *earliest)) {
            earliest = when;
        }
    };
    if (listenerRests(now)) {
        consider(*listenerRestsUntil_);
    }
    for (const auto& connection : connections_) {
        if (const std::optional<SimTime> due = connection->nextDue()) {
            consider(*due);
        }
        if (config_.idleTimeout > SimDuration::zero()) {
            consider(connection->idleDeadline(config_.idleTimeout));
        }
    }
    return earliest ? CeilMilliseconds(*earliest - now) : -1;
}

void SimServer::serviceConnections(const std::vector<pollfd>& watched, SimTime now) {
    // Backwards, so closing one leaves the slots of those not yet visited in place.
    for (std::size_t index = connections_.size(); index-- > 0;) {
        // With three connections at slots 2, 3 and 4, closing index 1 moves index 2 down, but slot
        // 4 has been handled by then.
        const short revents = watched[kFirstConnectionSlot + index].revents;
        if (!serviceConnection(*connections_[index], revents, now)) {
            closeConnection(index, now);
        }
    }
}

// False when the connection is over: closed or failed, idle too long, or done by a fault plan.
bool SimServer::serviceConnection(UnitConnection& connection, short revents, SimTime now) {
    // Checked before POLLIN, so a connection that failed or hung up is dropped without reading
    // what it may still hold.
    if ((revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        return false;
    }
    if ((revents & POLLIN) != 0 && !connection.receive()) {
        return false;
    }
    // Runs without new input too, since an earlier pass may have left requests behind.
    serveRequests(connection, now);
    // A console that has ended its sending has its last whole request answered, then the end.
    if (connection.inputEnded() && !connection.hasWholeRequest()) {
        connection.closeOnceFlushed();
    }
    // Flushing comes first, so the end and idle checks see the connection after its due replies
    // were tried.
    return connection.flush(now) && !connection.isDone() && !isIdle(connection, now);
}

// Twenty requests that can all be taken are served as 8, 8 and 4 over three passes, with
// pollTimeoutMs() giving 0 in between.
void SimServer::serveRequests(UnitConnection& connection, SimTime now) {
    for (int served = 0; served < kRequestsPerPass; ++served) {
        const std::optional<FrameBytes> request = connection.takeRequest(now);
        if (!request) {
            return;
        }
        handleRequest(connection, *request, now);
    }
}

// A timeout of 0 turns idle closing off; otherwise the deadline itself already counts as idle.
bool SimServer::isIdle(const UnitConnection& connection, SimTime now) const {
    return config_.idleTimeout > SimDuration::zero() &&
           now >= connection.idleDeadline(config_.idleTimeout);
}

void SimServer::handleRequest(UnitConnection& connection, const FrameBytes& bytes, SimTime now) {
    const int unit = connection.unit();
    UnitModel& model = slots_[unit].model;
    const FaultPlan& plan = faultsFor(unit);
    const CommandFrame request = DecodeFrame(bytes);
    std::optional<CommandFrame> reply;
    // With stopAnsweringAfter at 2, the first two requests are answered. The count then stands
    // still, so the unit stays silent; 0 silences it from the first request.
    if (!plan.stopAnsweringAfter || connection.answered() < *plan.stopAnsweringAfter) {
        // A forced error bypasses model.answer(), so the command leaves the model as it was.
        reply = IsForced(plan, request) ? UnitReply(request, plan.forcedError->error)
                                        : model.answer(request, now);
        if (IsStatusWithoutCount(plan, request, connection.answered())) {
            reply->count = 0;
        }
    }
    if (config_.commandLog) {
        // A forced or unanswered request has not passed through model.answer(), so the model is
        // advanced here for the log to show the current run state. The callback runs with mutex_
        // held and must not call server methods that take it.
        model.advanceTo(now);
        config_.commandLog(CommandLogLine(unit, request, reply, model.snapshot().runState));
    }
    if (!reply) {
        return;
    }
    connection.queueReply(EncodeFrame(*reply), plan, now);
    // Counted before the check below, so closeAfter at 1 ends the connection after its first
    // reply, once that has been flushed.
    connection.countAnswer();
    if (plan.closeAfter && connection.answered() >= *plan.closeAfter) {
        connection.closeOnceFlushed();
    }
}

// One connection per pass: the connections that ended meanwhile are closed first, so a unit
// whose console has just gone is free for the next one.
void SimServer::acceptConnection(SimTime now) {
    const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) {
        // The process or the system is out of descriptors. The connection stays queued, so the
        // listener rests for a while instead of waking the loop without pause.
        if (errno == EMFILE || errno == ENFILE) {
            ++descriptorShortages_;
            listenerRestsUntil_ = now + kListenerRest;
        }
        return;
    }
    const auto freeSlot = std::find_if(slots_.begin(), slots_.end(),
                                       [](const UnitSlot& slot) { return !slot.occupied; });
    // When all units are taken this equals slots_.size(), which is no valid index; the test for
    // the end comes first below, so faultsFor() is not called with it.
    const int unit = static_cast<int>(freeSlot - slots_.begin());
    // Every unit taken, or a unit told to hang up at once.
    if (freeSlot == slots_.end() || faultsFor(unit).closeAfter == 0) {
        ::close(socket);
        return;
    }
    // Without TCP_NODELAY the system may hold back small sends and join them, which would blur the
    // pieces and gaps of a fault plan.
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    freeSlot->occupied = true;
    connections_.push_back(std::make_unique<UnitConnection>(socket, unit, now));
}

bool SimServer::listenerRests(SimTime now) const {
    return listenerRestsUntil_ && now < *listenerRestsUntil_;
}

void SimServer::closeConnection(std::size_t index, SimTime now) {
    // The unit number is read from the connection, so the slot is looked up before the connection
    // is erased. The slot's fault plan stays for the next console.
    UnitSlot& slot = slots_[connections_[index]->unit()];
    slot.occupied = false;
    slot.model = UnitModel(config_.unit, now);
    connections_.erase(connections_.begin() + static_cast<long>(index));
    // The descriptor it held can take a waiting connection.
    listenerRestsUntil_.reset();
}

void SimServer::wake() {
    const char signal = 1;
    // The result can be ignored: if the pipe is full, a wake-up is already pending.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &signal, 1);
}

void SimServer::drainWakePipe() {
    char sink[64];
    // Reads until the pipe is empty, so many wake-ups cost one pass.
    while (::read(wakeRead_, sink, sizeof sink) > 0) {
    }
}

}  // namespace orvanta::sim

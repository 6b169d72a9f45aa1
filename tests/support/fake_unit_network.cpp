/*
 * Stands in for the console's network with units held in memory: a write on a fake socket is
 * decoded, logged in `sent` and answered by the responder or from the unit's fields. A reply may
 * first be held for releaseReplies; it then goes through send, which hands it to the unit's
 * current socket at once or queues it behind a timer. Callers own the sockets while the network
 * keeps plain pointers, which a socket's destructor removes. Callbacks can re-enter the network
 * with new requests, so queues are popped or swapped out before a callback runs.
 */
#include "tests/support/fake_unit_network.h"

#include <algorithm>
#include <sstream>

#include "base/text_helpers.h"
#include "protocol/protocol.h"

namespace orvanta::test_support {

std::string CommandName(int major, int minor) {
    const std::string_view name = protocol::CommandName(
        {static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor)});
    if (!name.empty()) {
        return std::string(name);
    }
    return FormatBounded("(%d,%d)", major, minor);
}

// One fake connection: it belongs to a unit once connected, and its requests go to the network.
class FakeUnitSocket final : public UnitSocket {
public:
    FakeUnitSocket(FakeUnitNetwork& network, int handle) : network_(network), handle_(handle) {}
    ~FakeUnitSocket() override { network_.forget(this); }

    void connectTo(std::uint32_t address, std::uint16_t port,
                   std::function<void(std::uint32_t error)> done) override {
        network_.connectAttempts.emplace_back(address, port);
        port_ = port;
        connected_ = std::move(done);
        if (network_.holdConnects) {
            network_.connecting_.push_back(this);
        } else {
            finishConnect();
        }
    }
    // Port, connectError and refuseConnects are read here rather than in connectTo, so a test can
    // still change the outcome of a held connect. A connectError applies to whichever unit is
    // reached and wins over the unit's own refusal.
    void finishConnect() {
        const auto atPort = network_.unitAtPort.find(port_);
        const int unit =
            atPort == network_.unitAtPort.end() ? network_.unitForNextConnect : atPort->second;
        const std::uint32_t error = network_.connectError != 0 ? network_.connectError
                                    : network_.units_[unit].refuseConnects
                                        ? wsa_error::kConnectionRefused
                                        : 0;
        // A failed connect leaves unit_ empty, so later writes on this socket are ignored.
        if (error == 0) {
            belongTo(unit);
        }
        if (network_.connectFinished) {
            network_.connectFinished(unit, error);
        }
        // The callback is moved out before it runs, so it stays alive even if it destroys this
        // socket.
        std::exchange(connected_, {})(error);
    }
    // A new connection to the unit: replies held for its last one are gone with it.
    void belongTo(int unit) {
        unit_ = unit;
        // Numbers start at 1 and are not reused, so a reply still on its way can be told from one
        // sent on a newer connection.
        connection_ = ++network_.connectionsMade_;
        network_.sockets_[unit] = this;
        network_.held_[unit].clear();
    }
    void write(std::span<const std::uint8_t> bytes) override {
        if (unit_) {
            network_.request(*unit_, bytes);
        }
    }
    int handle() const override { return handle_; }

    void deliver(std::span<const std::uint8_t> bytes) {
        if (onReceived) {
            onReceived(bytes);
        }
    }
    void close(std::uint32_t error) {
        if (onClosed) {
            onClosed(error);
        }
    }
    std::optional<int> unit() const { return unit_; }
    std::uint64_t connection() const { return connection_; }

private:
    FakeUnitNetwork& network_;
    int handle_;
    std::optional<int> unit_;
    std::uint64_t connection_ = 0;
    std::uint16_t port_ = 0;
    std::function<void(std::uint32_t)> connected_;
};

namespace {

class HeldLookup final : public Lookup {};

}  // namespace

// Skips the connect path: connectAttempts and connectFinished see nothing of it. Only the run
// state, frame and `broken` are reset; answers, errors and the other switches keep what the test
// set. Unit 2 gets handle 102, while createSocket counts up from 200.
void FakeUnitNetwork::attach(ConsoleContext& context, int unit, std::int16_t runState,
                             float frame) {
    units_[unit].runState = runState;
    units_[unit].frame = frame;
    units_[unit].broken = false;
    auto socket = std::make_unique<FakeUnitSocket>(*this, socketOf(unit));
    socket->belongTo(unit);
    context.link(unit).attach(std::move(socket), "fake-host");
    UnitSlot& slot = context.unitTable.units[unit];
    slot.connected = 1;
    slot.runState = runState;
    slot.framePosition = frame;
    slot.lastPollReplyAt = context.scheduler.now();
}

std::vector<std::string> FakeUnitNetwork::log(bool withPolls) const {
    std::vector<std::string> lines;
    for (const SentCommand& command : sent) {
        const CommandFrame& frame = command.frame;
        const bool poll = frame.major == 3 && (frame.minor == 1 || frame.minor == 6);
        if (poll && !withPolls) {
            continue;
        }
        std::ostringstream line;
        line << command.unit << ":" << CommandName(frame.major, frame.minor);
        // A value is printed only if the frame both counts one and flags it; a frame with just
        // param 3 reads "(param 3)".
        const bool carriesValue = frame.count > 0 && frame.flag != 0;
        if (carriesValue || frame.param != 0) {
            line << "(";
            if (carriesValue) {
                line << frame.values[0];
            }
            if (frame.param != 0) {
                line << (carriesValue ? ", " : "") << "param " << frame.param;
            }
            line << ")";
        }
        lines.push_back(line.str());
    }
    return lines;
}

FakeUnitSocket* FakeUnitNetwork::socketOfUnit(int unit) const {
    const auto found = sockets_.find(unit);
    return found == sockets_.end() ? nullptr : found->second;
}

void FakeUnitNetwork::forget(FakeUnitSocket* socket) {
    // Matches by pointer, not by unit: when a unit has reconnected, destroying its old socket must
    // leave the entry of the new one in place.
    std::erase_if(sockets_, [socket](const auto& entry) { return entry.second == socket; });
    std::erase(connecting_, socket);
}

std::unique_ptr<UnitSocket> FakeUnitNetwork::createSocket() {
    return std::make_unique<FakeUnitSocket>(*this, nextHandle_++);
}

void FakeUnitNetwork::finishHeldConnects() {
    // Connects started by these callbacks while holdConnects is set go into the emptied list and
    // wait for the next call.
    for (FakeUnitSocket* socket : std::exchange(connecting_, {})) {
        socket->finishConnect();
    }
}

CommandFrame FakeUnitNetwork::defaultReply(int unit, const CommandFrame& request) const {
    const FakeUnit& fake = units_.at(unit);
    CommandFrame reply;
    reply.magic = kFrameMagic;
    reply.major = request.major;
    reply.minor = request.minor;
    reply.count = 1;
    const std::pair<int, int> command{request.major, request.minor};
    // An error code does not suppress the rest of the reply: the value or run state below is
    // filled in as well.
    if (auto error = fake.errors.find(command); error != fake.errors.end()) {
        reply.error = error->second;
    }
    if (command == std::pair{3, 1}) {
        // The run state travels in the unsigned param, so -1 goes out as 65535. For this command
        // and for (3,6) the unit's fields decide, and an entry in `answers` is not consulted.
        reply.param = static_cast<std::uint16_t>(fake.runState);
    } else if (command == std::pair{3, 6}) {
        reply.values[0] = fake.frame;
    } else if (auto answer = fake.answers.find(command); answer != fake.answers.end()) {
        reply.values[0] = answer->second;
    }
    return reply;
}

void FakeUnitNetwork::request(int unit, std::span<const std::uint8_t> bytes) {
    FakeUnit& fake = units_[unit];
    FakeUnitSocket* socket = socketOfUnit(unit);
    // One write must carry exactly one frame; any other size resets the connection just as a
    // broken unit does, and neither is logged in `sent`.
    if (fake.broken || bytes.size() != kFrameSize) {
        if (socket) {
            socket->close(wsa_error::kConnectionReset);
        }
        return;
    }
    const CommandFrame request = DecodeFrame(bytes.first<kFrameSize>());
    // Logged before the responder runs, so a responder that looks at `sent` finds the current
    // request last.
    sent.push_back({unit, request, socket ? socket->handle() : 0});
    std::optional<CommandFrame> reply;
    if (responder) {
        reply = responder(unit, request);
    }
    const FrameBytes replyBytes = EncodeFrame(reply ? *reply : defaultReply(unit, request));
    // Takes effect once and goes before holdReplies. The cut reply bypasses deliver, so
    // replyDelivered is not told of it.
    if (fake.resetMidReply) {
        fake.resetMidReply = false;
        send(unit, [replyBytes](FakeUnitSocket& to) {
            to.deliver(std::span(replyBytes).first(kFrameSize / 2));
            to.close(wsa_error::kConnectionReset);
        });
    } else if (fake.holdReplies) {
        held_[unit].push_back(replyBytes);
    } else {
        deliver(unit, replyBytes);
    }
}

void FakeUnitNetwork::deliver(int unit, const FrameBytes& reply) {
    send(unit, [this, unit, reply](FakeUnitSocket& to) {
        // Told on arrival, not on sending, so a reply dropped with its connection is never
        // reported.
        if (replyDelivered) {
            replyDelivered(unit, DecodeFrame(reply));
        }
        to.deliver(reply);
    });
}

// Only the pointer to the clock is kept, so the clock must outlive the sends that use it.
void FakeUnitNetwork::answerOnLaterTurn(Scheduler& clock, std::chrono::milliseconds delay) {
    laterTurns_ = &clock;
    replyDelay_ = delay;
}

void FakeUnitNetwork::send(int unit, std::function<void(FakeUnitSocket& socket)> arrive) {
    FakeUnitSocket* socket = socketOfUnit(unit);
    if (socket == nullptr) {
        return;
    }
    if (laterTurns_ == nullptr) {
        arrive(*socket);
        return;
    }
    arriving_[unit].push_back(Arrival{socket->connection(), std::move(arrive)});
    // The list entry is made first so that the callback can capture its iterator and remove its
    // own handle; list iterators stay valid while other timers come and go.
    const auto timer = arrivalTimers_.emplace(arrivalTimers_.end());
    *timer = laterTurns_->callAfter(replyDelay_, [this, unit, timer] {
        arrivalTimers_.erase(timer);
        arriveFirst(unit);
    });
}

// Each timer brings the oldest of the unit's arrivals: its replies come in the order it sent
// them.
void FakeUnitNetwork::arriveFirst(int unit) {
    // Timers are not tied to a particular reply. If A is sent with a delay of 10 ms and B then
    // with 0 ms, B's timer fires first but brings A, and B follows at 10 ms.
    std::deque<Arrival>& arriving = arriving_[unit];
    Arrival first = std::move(arriving.front());
    arriving.pop_front();
    FakeUnitSocket* socket = socketOfUnit(unit);
    // A unit that has reconnected has a socket again, but with a higher connection number, so the
    // old reply is dropped.
    if (socket != nullptr && socket->connection() == first.connection) {
        first.arrive(*socket);
    }
}

void FakeUnitNetwork::releaseReplies(int unit, std::size_t count) {
    std::deque<FrameBytes>& held = held_[unit];
    // Only those held now: a reply may lead to a new request, whose reply waits its turn.
    for (count = std::min(count, held.size()); count > 0 && !held.empty(); --count) {
        const FrameBytes reply = held.front();
        held.pop_front();
        deliver(unit, reply);
    }
}

std::size_t FakeUnitNetwork::heldReplies(int unit) const {
    const auto found = held_.find(unit);
    return found == held_.end() ? 0 : found->second.size();
}

// Goes straight to the socket without send, so these bytes arrive at once, ahead of replies still
// waiting for their timers.
void FakeUnitNetwork::deliverBytes(int unit, std::span<const std::uint8_t> bytes) {
    if (FakeUnitSocket* socket = socketOfUnit(unit)) {
        socket->deliver(bytes);
    }
}

void FakeUnitNetwork::closeByUnit(int unit) {
    if (FakeUnitSocket* socket = socketOfUnit(unit)) {
        // Error 0 marks an orderly close. The unit stays in sockets_ until the console destroys
        // its socket.
        socket->close(0);
    }
}

std::unique_ptr<Lookup> FakeUnitNetwork::lookUpName(
    std::string_view name,
    std::function<void(std::optional<HostEntry> host, std::uint32_t error)> done) {
    nameLookups.emplace_back(name);
    // Reads nameLookup when the answer runs, so a test can change the result while the look-up is
    // held.
    auto answer = [this, done = std::move(done)] {
        done(nameLookup, nameLookup ? 0 : wsa_error::kHostNotFound);
    };
    if (holdLookups) {
        heldLookups_.push_back(std::move(answer));
    } else {
        // Without holdLookups, `done` runs before the caller has received the Lookup returned
        // below.
        answer();
    }
    return std::make_unique<HeldLookup>();
}

// The address is neither checked nor recorded: whichever one is asked for, addressLookup is the
// answer.
std::unique_ptr<Lookup> FakeUnitNetwork::lookUpAddress(
    std::uint32_t, std::function<void(std::optional<std::string> name, std::uint32_t error)> done) {
    auto answer = [this, done = std::move(done)] {
        done(addressLookup, addressLookup ? 0 : wsa_error::kHostNotFound);
    };
    if (holdLookups) {
        heldLookups_.push_back(std::move(answer));
    } else {
        answer();
    }
    return std::make_unique<HeldLookup>();
}

void FakeUnitNetwork::finishHeldLookups() {
    // Name and address look-ups share this list and are answered in the order they were asked;
    // those started by an answer and held wait for the next call.
    for (auto& answer : std::exchange(heldLookups_, {})) {
        answer();
    }
}

}  // namespace orvanta::test_support

/*
 * Simulates the units at the far end of the console's connections, with their choices drawn from
 * the fuzz input. An accepted connect creates a UnitWire, written records requests on it,
 * queueReply and queueUnasked fill its outbox, and sendQueued delivers from there to the socket's
 * onReceived. The network keeps its wires but not its sockets, so a wire whose socket has gone can
 * still be examined but no longer sends. linkIsOn must be set before anything is written or
 * delivered, since both paths call it.
 */
#include "fuzz/fuzzed_unit_network.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "fuzz/fuzz_require.h"
#include "protocol/protocol.h"

namespace orvanta::fuzz {

// One connection of the console's; its unit's side is the network's.
class FuzzedSocket final : public UnitSocket {
public:
    FuzzedSocket(FuzzedUnitNetwork& network, int handle) : network_(network), handle_(handle) {}
    // The network holds a bare pointer to each socket, which would dangle if it were not removed
    // here. The network must therefore outlive its sockets.
    ~FuzzedSocket() override { network_.forget(*this); }

    void connectTo(std::uint32_t address, std::uint16_t,
                   std::function<void(std::uint32_t error)> done) override {
        network_.connect(*this, address, std::move(done));
    }
    void write(std::span<const std::uint8_t> bytes) override { network_.written(*this, bytes); }
    int handle() const override { return handle_; }

    // Set once the unit accepted the connection.
    UnitWire* wire = nullptr;

private:
    FuzzedUnitNetwork& network_;
    const int handle_;
};

namespace {

// The connect byte: the low two bits choose what the unit does, one more bit whether it answers
// every request from inside the console's write.
constexpr std::uint8_t kConnectOutcomeMask = 3;
constexpr std::uint8_t kRefuses = 2;
constexpr std::uint8_t kNeverAnswers = 3;
constexpr std::uint8_t kAnswersAtOnceBit = 4;

// How the unit builds a reply, chosen by a byte.
enum ReplyKind : std::uint8_t {
    kPlainReply,      // echo, count 1, error 0, param and value 0 from the input
    kErrorReply,      // echo, count 1, the error code from the input
    kAnyFieldsReply,  // echo, with count, flag, param, error and value 0 from the input
    kNoCountReply,    // echo, count 0: a reply the console does not accept
    kRawBytesReply,   // 85 bytes of the input
    kToNewestReply,   // a plain reply echoing the newest request instead of the oldest
    kReplyKinds,
};

// What the unit sends that no request asked for, chosen by a byte.
enum UnaskedKind : std::uint8_t {
    kStrayBytes,      // 1..84 bytes of the input
    kLastReplyAgain,  // the unit's last reply once more
    kCommandReply,    // a plain reply to a command chosen by the input
    kUnaskedKinds,
};

CommandFrame EchoOf(const FrameBytes& request) {
    const CommandFrame asked = DecodeFrame(request);
    CommandFrame reply;
    reply.magic = kFrameMagic;
    reply.major = asked.major;
    reply.minor = asked.minor;
    reply.count = 1;
    return reply;
}

FrameBytes PlainReply(CommandFrame reply, ByteSource& input) {
    // The parameter is read before the value, and changing that order would change what an
    // existing input means. The error field stays as the caller set it.
    reply.param = input.byte();
    reply.values[0] = input.f32();
    return EncodeFrame(reply);
}

FrameBytes RawBytes(ByteSource& input) {
    // Input that runs short leaves zeros at the end, so the reply still has the full frame length.
    FrameBytes bytes{};
    const auto taken = input.take(kFrameSize);
    std::copy(taken.begin(), taken.end(), bytes.begin());
    return bytes;
}

FrameBytes BuildReply(ReplyKind kind, const FrameBytes& oldest, const FrameBytes& newest,
                      ByteSource& input) {
    CommandFrame reply = EchoOf(kind == kToNewestReply ? newest : oldest);
    switch (kind) {
        case kPlainReply:
        case kToNewestReply:
            return PlainReply(reply, input);
        case kErrorReply:
            // The byte gives codes 0 to 255, and with 0 the frame is in effect a plain reply
            // without an error.
            reply.error = static_cast<std::int16_t>(input.byte());
            return EncodeFrame(reply);
        case kAnyFieldsReply:
            reply.count = input.byte();
            reply.flag = input.byte();
            reply.param = input.u16();
            reply.error = static_cast<std::int16_t>(input.u16());
            reply.values[0] = input.f32();
            return EncodeFrame(reply);
        case kNoCountReply:
            reply.count = 0;
            return PlainReply(reply, input);
        case kRawBytesReply:
        // The modulo in queueReply keeps this value from being chosen; it is listed beside the raw
        // kind so that the switch names every enumerator.
        case kReplyKinds:
            break;
    }
    return RawBytes(input);
}

void Append(std::vector<std::uint8_t>& outbox, std::span<const std::uint8_t> bytes) {
    outbox.insert(outbox.end(), bytes.begin(), bytes.end());
}

}  // namespace

UnitWire* FuzzedUnitNetwork::latestWire(int unit) {
    const auto found = latestWires_.find(unit);
    // An entry stays in the map after its socket is gone, so the socket is looked up again before
    // the wire is handed out.
    return found != latestWires_.end() && socketOf(*found->second) ? found->second : nullptr;
}

// Null means either an unknown handle or a socket whose connection no unit has accepted.
UnitWire* FuzzedUnitNetwork::wireOf(int handle) const {
    const auto found = sockets_.find(handle);
    return found == sockets_.end() ? nullptr : found->second->wire;
}

void FuzzedUnitNetwork::queueReply(UnitWire& wire) {
    const FrameBytes none{};
    const std::size_t requests = wire.requestCount();
    // With 3 requests and 1 answered, the oldest waiting is at index 1 and the newest at index 2.
    // When none is waiting, a zeroed frame takes the oldest one's place, and the unit replies all
    // the same.
    const bool asked = wire.answeredByUnit < requests;
    const FrameBytes& oldest = asked ? wire.request(wire.answeredByUnit) : none;
    const FrameBytes& newest = requests > 0 ? wire.request(requests - 1) : none;
    const auto kind = static_cast<ReplyKind>(input_.byte() % kReplyKinds);
    wire.lastReply = BuildReply(kind, oldest, newest, input_);
    Append(wire.outbox, wire.lastReply);
    // Whatever kind was built uses up the oldest request's turn, even raw bytes or an echo of the
    // newest request.
    if (asked) {
        ++wire.answeredByUnit;
    }
}

void FuzzedUnitNetwork::queueUnasked(UnitWire& wire) {
    // No branch advances answeredByUnit, so these bytes leave the waiting requests still to be
    // answered.
    switch (input_.byte() % kUnaskedKinds) {
        case kStrayBytes:
            // The length stays below a whole frame, which shifts where later replies begin in the
            // stream. A byte of 200 asks for 1 + 200 % 84 = 33 bytes.
            Append(wire.outbox, input_.take(1 + input_.byte() % (kFrameSize - 1)));
            break;
        case kLastReplyAgain:
            Append(wire.outbox, wire.lastReply);
            break;
        default: {
            const auto& command =
                protocol::kCommands[input_.byte() % std::size(protocol::kCommands)];
            CommandFrame reply;
            reply.magic = kFrameMagic;
            reply.major = command.code.major;
            reply.minor = command.code.minor;
            reply.count = 1;
            Append(wire.outbox, PlainReply(reply, input_));
            break;
        }
    }
}

void FuzzedUnitNetwork::sendQueued(UnitWire& wire, std::size_t count) {
    FuzzedSocket* socket = socketOf(wire);
    if (socket == nullptr || wire.isClosedByUnit() || wire.outbox.empty()) {
        return;
    }
    // With 85 bytes queued, a count of 40 leaves 45 for later, and a count of 200 is cut to 85.
    const std::size_t size = count == 0 ? wire.outbox.size() : std::min(count, wire.outbox.size());
    const auto end = wire.outbox.begin() + static_cast<std::ptrdiff_t>(size);
    const std::vector<std::uint8_t> piece(wire.outbox.begin(), end);
    // The piece leaves the outbox before the handler runs. The handler may write a new request,
    // and a unit that answers at once then enters sendQueued again, which would otherwise send the
    // same bytes twice.
    wire.outbox.erase(wire.outbox.begin(), end);
    // Recorded ahead of delivery, with the link's state as it was on arrival, so that whatever the
    // handler does cannot alter the record.
    wire.bytesArrived(piece, linkIsOn(wire), clock_.now());
    // A copy: the handler may let go of the socket.
    const auto received = socket->onReceived;
    if (received) {
        received(piece);
    }
}

void FuzzedUnitNetwork::openedByOperator(std::size_t firstWire) {
    // The caller needs the wire count from before the Open; if no wire was added since, the loop
    // does nothing.
    for (std::size_t index = firstWire; index < wires_.size(); ++index) {
        wires_[index].openedByOperator();
    }
}

void FuzzedUnitNetwork::close(UnitWire& wire, std::uint32_t error) {
    FuzzedSocket* socket = socketOf(wire);
    if (socket == nullptr || wire.isClosedByUnit()) {
        return;
    }
    // Marked before the handler is told, so a nested close returns early and the closing is
    // reported once. Bytes still queued are no longer sent.
    wire.closedByUnit();
    // Copied for the same reason as in sendQueued: the handler may destroy the socket that holds
    // it.
    const auto closed = socket->onClosed;
    if (closed) {
        closed(error);
    }
}

std::unique_ptr<UnitSocket> FuzzedUnitNetwork::createSocket() {
    auto socket = std::make_unique<FuzzedSocket>(*this, nextHandle_++);
    // The caller owns the socket, and the map just borrows it until the destructor calls forget.
    sockets_[socket->handle()] = socket.get();
    return socket;
}

std::unique_ptr<Lookup> FuzzedUnitNetwork::lookUpName(
    std::string_view,
    std::function<void(std::optional<HostEntry> host, std::uint32_t error)> done) {
    // The callback runs before the Lookup is returned, so the console must cope with an answer
    // before it holds the lookup.
    done(std::nullopt, wsa_error::kHostNotFound);
    return std::make_unique<Lookup>();
}

std::unique_ptr<Lookup> FuzzedUnitNetwork::lookUpAddress(
    std::uint32_t, std::function<void(std::optional<std::string> name, std::uint32_t error)> done) {
    done("unit", 0);
    return std::make_unique<Lookup>();
}

void FuzzedUnitNetwork::connect(FuzzedSocket& socket, std::uint32_t address,
                                std::function<void(std::uint32_t error)> done) {
    // The subtraction is unsigned, so an address below the first unit's wraps to a huge number and
    // fails the same check.
    const std::uint32_t unit = address - kFirstUnitAddress;
    Require(unit < static_cast<std::uint32_t>(protocol::kUnitCount),
            "the console connects only to a unit's address");
    // Low bits 0 and 1 both accept. A byte of 5 accepts and answers at once, while 6 refuses and
    // its higher bit goes unread.
    const std::uint8_t outcome = input_.byte();
    switch (outcome & kConnectOutcomeMask) {
        case kRefuses:
            done(wsa_error::kConnectionRefused);
            return;
        case kNeverAnswers:
            // done is dropped without a call, and no wire is made.
            return;
        default:
            break;
    }
    wires_.emplace_back(static_cast<int>(unit), socket.handle(),
                        (outcome & kAnswersAtOnceBit) != 0);
    // The wire is in place before done is called, because the console may write from inside it and
    // written requires a wire.
    socket.wire = &wires_.back();
    latestWires_[static_cast<int>(unit)] = socket.wire;
    done(0);
}

void FuzzedUnitNetwork::written(FuzzedSocket& socket, std::span<const std::uint8_t> bytes) {
    Require(socket.wire != nullptr, "only a connected socket is written to");
    Require(bytes.size() == kFrameSize, "every write is one whole request");
    UnitWire& wire = *socket.wire;
    Require(linkIsOn(wire), "only the link's own connection is written to");
    FrameBytes request{};
    std::copy(bytes.begin(), bytes.end(), request.begin());
    // The request is recorded first, so that the hook and an immediate reply both find it on the
    // wire.
    wire.requestWritten(request, clock_.now());
    ++writes_;
    if (requestWritten) {
        requestWritten(wire, request);
    }
    if (wire.answersAtOnce()) {
        queueReply(wire);
        // A count of 0 also flushes bytes queued earlier, ahead of the new reply. The console
        // receives them while still inside its own write.
        sendQueued(wire, 0);
    }
}

void FuzzedUnitNetwork::forget(const FuzzedSocket& socket) {
    sockets_.erase(socket.handle());
}

FuzzedSocket* FuzzedUnitNetwork::socketOf(const UnitWire& wire) const {
    const auto found = sockets_.find(wire.handle());
    return found == sockets_.end() ? nullptr : found->second;
}

}  // namespace orvanta::fuzz

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/scheduler.h"
#include "fuzz/byte_source.h"
#include "fuzz/unit_wire.h"
#include "unitlink/unit_network.h"

namespace orvanta::fuzz {

class FuzzedSocket;

// A network whose units are the fuzz input. Unit i is reached at kFirstUnitAddress + i. Each
// connect takes a byte that says whether the unit accepts at once, refuses, or never answers
// (the console's connect bound then ends the wait), and whether it answers every request from
// inside the console's write. Otherwise a unit speaks only when the fuzzer says so: it queues a
// reply to its oldest unanswered request, or bytes no request asked for, and sends what it
// queued in pieces of any size, so bytes may stay queued across any number of exchanges. It
// may also close the connection. Every request and every byte is recorded on the
// connection's UnitWire, which the checks hold the console's results against.
class FuzzedUnitNetwork : public UnitNetwork {
public:
    static constexpr std::uint32_t kFirstUnitAddress = 0x0A000001;  // 10.0.0.1

    FuzzedUnitNetwork(ByteSource& input, const Scheduler& clock) : input_(input), clock_(clock) {}
    FuzzedUnitNetwork(const FuzzedUnitNetwork&) = delete;
    FuzzedUnitNetwork& operator=(const FuzzedUnitNetwork&) = delete;

    // Whether the console's link to the wire's unit is on that connection; set before the first
    // connect.
    std::function<bool(const UnitWire& wire)> linkIsOn;
    // Told of every request as it is written, before the unit may answer it; optional.
    std::function<void(const UnitWire& wire, const FrameBytes& request)> requestWritten;

    // The unit's latest accepted connection, while the console still holds its socket.
    UnitWire* latestWire(int unit);
    UnitWire* wireOf(int handle) const;
    const std::deque<UnitWire>& wires() const { return wires_; }
    std::size_t writes() const { return writes_; }

    // The unit queues a reply, built from the input, to the oldest request it has not answered.
    void queueReply(UnitWire& wire);
    // The unit queues bytes no request asked for: a few input bytes, its last reply once more,
    // or a whole reply to a command chosen by the input.
    void queueUnasked(UnitWire& wire);
    // The unit sends the next `count` queued bytes, or all of them for 0, in one piece.
    void sendQueued(UnitWire& wire, std::size_t count);
    // The wires from `firstWire` on were made by the operator's Open.
    void openedByOperator(std::size_t firstWire);
    // The unit closes its end (error 0) or the connection is reset.
    void close(UnitWire& wire, std::uint32_t error);

    std::unique_ptr<UnitSocket> createSocket() override;
    std::optional<std::string> localHostName() override { return "console"; }
    std::unique_ptr<Lookup> lookUpName(
        std::string_view name,
        std::function<void(std::optional<HostEntry> host, std::uint32_t error)> done) override;
    std::unique_ptr<Lookup> lookUpAddress(
        std::uint32_t address,
        std::function<void(std::optional<std::string> name, std::uint32_t error)> done) override;

private:
    friend class FuzzedSocket;

    // From FuzzedSocket.
    void connect(FuzzedSocket& socket, std::uint32_t address,
                 std::function<void(std::uint32_t error)> done);
    void written(FuzzedSocket& socket, std::span<const std::uint8_t> bytes);
    void forget(const FuzzedSocket& socket);

    FuzzedSocket* socketOf(const UnitWire& wire) const;

    ByteSource& input_;
    const Scheduler& clock_;
    // A deque, so that wires stay where they are as more come.
    std::deque<UnitWire> wires_;
    std::map<int, FuzzedSocket*> sockets_;
    std::map<int, UnitWire*> latestWires_;
    int nextHandle_ = 3;
    std::size_t writes_ = 0;
};

}  // namespace orvanta::fuzz

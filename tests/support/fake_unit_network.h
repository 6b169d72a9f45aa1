#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/scheduler.h"
#include "console/console_context.h"
#include "unitlink/unit_network.h"

namespace orvanta::test_support {

struct SentCommand {
    int unit;
    CommandFrame frame;
    // The connection it came on (its socket number): a reconnection is a new one.
    int connection = 0;
};

class FakeUnitSocket;

// A network whose peers are in-memory units: every request is decoded and logged and, unless the
// unit holds its replies, answered from the unit's fields, at once (inside the write) or, as over
// a real network, on a later turn of the event loop (answerOnLaterTurn). For operation tests that
// care which unit got which command, not for bytes on the wire (those use ScriptedPeer or the
// simulator over loopback).
class FakeUnitNetwork : public UnitNetwork {
public:
    struct FakeUnit {
        std::int16_t runState = 0;
        float frame = 0.0f;
        // value 0 of query replies other than GetFrame, by (major, minor)
        std::map<std::pair<int, int>, float> answers{
            {{0, 0}, 1.10f}, {{2, 10}, 0.5f}, {{5, 12}, 0.0f}, {{5, 13}, 250.0f}};
        // a fixed error code in the reply to a command, by (major, minor)
        std::map<std::pair<int, int>, std::int16_t> errors;
        // the unit resets its connection at the next request it is sent
        bool broken = false;
        // the unit sends the first half of its next reply, then resets the connection
        bool resetMidReply = false;
        // replies wait until releaseReplies()
        bool holdReplies = false;
        // connects to this unit (by its port, see unitAtPort) are refused
        bool refuseConnects = false;
    };

    FakeUnitNetwork() = default;
    FakeUnitNetwork(const FakeUnitNetwork&) = delete;
    FakeUnitNetwork& operator=(const FakeUnitNetwork&) = delete;

    // Gives `unit` a connected link to this fake and marks it connected and polled in
    // `runState` at `frame`.
    void attach(ConsoleContext& context, int unit, std::int16_t runState = 0, float frame = 0.0f);
    FakeUnit& unit(int index) { return units_[index]; }
    // The socket number of a unit attached with attach().
    static int socketOf(int unit) { return kFirstHandle + unit; }

    // Commands received, oldest first, as "<unit index>:<name>" with the value and a non-zero
    // param in brackets, e.g. "2:GotoFrame(250)" or "0:BrowseSpeed(1, param 65535)".
    std::vector<std::string> log(bool withPolls = false) const;
    std::vector<SentCommand> sent;

    // Called for every request before the default answer; may return its own reply.
    std::function<std::optional<CommandFrame>(int unit, const CommandFrame& request)> responder;
    // Told of every reply as it reaches the console, with the request it answers.
    std::function<void(int unit, const CommandFrame& reply)> replyDelivered;

    // From now on every reply (a released one too) reaches the console on a later turn of the
    // event loop, `delay` after the unit sent it, given by `clock`: at the clock's next advance
    // for no delay, never inside the write. A unit's replies keep their order, and those sent on
    // a connection that has gone meanwhile are dropped with it.
    void answerOnLaterTurn(Scheduler& clock, std::chrono::milliseconds delay = {});

    // Sends the replies a unit holds now (at most `count`), oldest first.
    void releaseReplies(int unit, std::size_t count = std::numeric_limits<std::size_t>::max());
    std::size_t heldReplies(int unit) const;
    // Bytes the unit sends of its own accord.
    void deliverBytes(int unit, std::span<const std::uint8_t> bytes);
    // The unit closes its end of the connection.
    void closeByUnit(int unit);
    // Whether the console still holds a connection to the unit.
    bool holdsConnectionTo(int unit) const { return sockets_.contains(unit); }

    // Open-unit behaviour
    std::uint32_t connectError = 0;  // non-zero: connect fails with it
    bool holdConnects = false;       // connects wait for finishHeldConnects()
    bool holdLookups = false;        // look-ups wait for finishHeldLookups()
    int unitForNextConnect = 0;
    // A connect to one of these ports reaches that unit; any other port reaches
    // unitForNextConnect.
    std::map<std::uint16_t, int> unitAtPort;
    std::optional<HostEntry> nameLookup = HostEntry{"unit.example", {0x7F000001}};
    std::optional<std::string> addressLookup = std::string("localhost");
    std::optional<std::string> machineName = std::string("console-host");
    std::vector<std::pair<std::uint32_t, std::uint16_t>> connectAttempts;
    // Told as a connect to a unit ends, before the console hears of it: 0, or the error it
    // failed with.
    std::function<void(int unit, std::uint32_t error)> connectFinished;
    std::vector<std::string> nameLookups;
    void finishHeldConnects();
    void finishHeldLookups();

    std::unique_ptr<UnitSocket> createSocket() override;
    std::optional<std::string> localHostName() override { return machineName; }
    std::unique_ptr<Lookup> lookUpName(
        std::string_view name,
        std::function<void(std::optional<HostEntry> host, std::uint32_t error)> done) override;
    std::unique_ptr<Lookup> lookUpAddress(
        std::uint32_t address,
        std::function<void(std::optional<std::string> name, std::uint32_t error)> done) override;

private:
    friend class FakeUnitSocket;
    static constexpr int kFirstHandle = 100;

    void request(int unit, std::span<const std::uint8_t> bytes);
    CommandFrame defaultReply(int unit, const CommandFrame& request) const;
    FakeUnitSocket* socketOfUnit(int unit) const;
    void forget(FakeUnitSocket* socket);

    // What a unit sent that has yet to reach the console, on the connection it was sent on.
    struct Arrival {
        std::uint64_t connection = 0;
        std::function<void(FakeUnitSocket& socket)> arrive;
    };

    void deliver(int unit, const FrameBytes& reply);
    // Runs `arrive` on the unit's socket now, or on a later turn.
    void send(int unit, std::function<void(FakeUnitSocket& socket)> arrive);
    void arriveFirst(int unit);

    std::map<int, FakeUnit> units_;
    std::map<int, FakeUnitSocket*> sockets_;
    std::map<int, std::deque<FrameBytes>> held_;
    std::vector<FakeUnitSocket*> connecting_;
    Scheduler* laterTurns_ = nullptr;
    std::chrono::milliseconds replyDelay_{0};
    std::map<int, std::deque<Arrival>> arriving_;
    std::list<TimerHandle> arrivalTimers_;
    std::uint64_t connectionsMade_ = 0;
    std::vector<std::function<void()>> heldLookups_;
    int nextHandle_ = kFirstHandle + 100;
};

// The catalogue name of a command, or "(major,minor)".
std::string CommandName(int major, int minor);

}  // namespace orvanta::test_support

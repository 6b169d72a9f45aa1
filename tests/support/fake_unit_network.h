#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console_context.h"
#include "unitlink/socket_layer.h"

namespace orvanta::testing {

struct SentCommand {
    int unit;
    CommandFrame frame;
};

// A socket layer whose peers are in-memory units: every request is decoded and logged, and
// answered at once from the unit's fields. For operation tests that care which unit got which
// command, not for bytes on the wire (those use ScriptedPeer or the simulator).
class FakeUnitNetwork : public SocketLayer {
public:
    struct FakeUnit {
        std::int16_t runState = 0;
        float frame = 0.0f;
        // value 0 of query replies other than GetFrame, by (major, minor)
        std::map<std::pair<int, int>, float> answers{
            {{0, 0}, 1.10f}, {{2, 10}, 0.5f}, {{5, 12}, 0.0f}, {{5, 13}, 250.0f}};
        // a fixed error code in the reply to a command, by (major, minor)
        std::map<std::pair<int, int>, std::int16_t> errors;
        // the connection is broken: every receive fails
        bool broken = false;
    };

    // Gives `unit` a socket and marks it connected and polled in `runState` at `frame`.
    void attach(ConsoleContext& context, int unit, std::int16_t runState = 0, float frame = 0.0f);
    FakeUnit& unit(int index) { return units_[index]; }
    SocketHandle socketOf(int unit) const { return kFirstHandle + unit; }

    // Commands received, oldest first, as "<unit index>:<name>" with the value and a non-zero
    // param in brackets, e.g. "2:GotoFrame(250)" or "0:BrowseSpeed(1, param 65535)".
    std::vector<std::string> log(bool withPolls = false) const;
    std::vector<SentCommand> sent;

    // Called for every request before the default answer; may return its own reply.
    std::function<std::optional<CommandFrame>(int unit, const CommandFrame& request)> responder;

    // Open-unit behaviour
    bool failCreate = false;
    std::uint32_t connectError = 0;  // non-zero: connect fails with it
    int unitForNextConnect = 0;
    std::optional<HostEntry> nameLookup = HostEntry{"unit.example", {0x7F000001}};
    std::optional<std::string> addressLookup = std::string("localhost");
    std::optional<std::string> machineName = std::string("console-host");
    std::vector<std::pair<std::uint32_t, std::uint16_t>> connectAttempts;
    std::vector<SocketHandle> closed;

    std::uint32_t startup() override { return 0; }
    SocketHandle createTcpSocket() override;
    bool connect(SocketHandle socket, std::uint32_t address, std::uint16_t port,
                 std::chrono::milliseconds timeout) override;
    bool send(SocketHandle socket, std::span<const std::uint8_t> bytes) override;
    int receive(SocketHandle socket, std::span<std::uint8_t> bytes,
                std::chrono::milliseconds timeout) override;
    void shutdown(SocketHandle socket) override;
    void close(SocketHandle socket) override;
    std::optional<std::string> localHostName() override;
    std::optional<HostEntry> hostByName(std::string_view name) override;
    std::optional<std::string> hostByAddress(std::uint32_t address) override;
    std::uint32_t lastError() const override { return lastError_; }

private:
    static constexpr SocketHandle kFirstHandle = 100;
    std::optional<int> unitOfSocket(SocketHandle socket) const;
    CommandFrame defaultReply(int unit, const CommandFrame& request) const;

    std::map<int, FakeUnit> units_;
    std::map<SocketHandle, int> socketUnits_;
    std::map<SocketHandle, std::deque<std::uint8_t>> pending_;
    SocketHandle nextHandle_ = kFirstHandle + 100;
    std::uint32_t lastError_ = 0;
};

// The catalogue name of a command, or "(major,minor)".
std::string CommandName(int major, int minor);

}  // namespace orvanta::testing

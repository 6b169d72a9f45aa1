#pragma once

#include <chrono>

#include "sim/sim_clock.h"
#include "unitlink/posix_socket_layer.h"

namespace orvanta::testing {

// The console's real socket layer with one addition: when told to, it steps the simulator's
// clock before every receive. A unit that sends its reply in pieces one step apart then lets
// exactly one more piece fall due for each receive the console makes, so a reply arrives in
// pieces over the wire without the test waiting on a wall clock.
class ClockSteppingSocketLayer : public SocketLayer {
public:
    explicit ClockSteppingSocketLayer(sim::ManualClock& clock) : clock_(clock) {}

    void stepBeforeEachReceive(std::chrono::milliseconds step) { step_ = step; }
    int receiveCalls() const { return receiveCalls_; }

    int receive(SocketHandle socket, std::span<std::uint8_t> bytes,
                std::chrono::milliseconds timeout) override {
        ++receiveCalls_;
        if (step_.count() > 0) {
            clock_.advance(step_);
        }
        return inner_.receive(socket, bytes, timeout);
    }

    std::uint32_t startup() override { return inner_.startup(); }
    SocketHandle createTcpSocket() override { return inner_.createTcpSocket(); }
    bool connect(SocketHandle socket, std::uint32_t address, std::uint16_t port,
                 std::chrono::milliseconds timeout) override {
        return inner_.connect(socket, address, port, timeout);
    }
    bool send(SocketHandle socket, std::span<const std::uint8_t> bytes) override {
        return inner_.send(socket, bytes);
    }
    void shutdown(SocketHandle socket) override { inner_.shutdown(socket); }
    void close(SocketHandle socket) override { inner_.close(socket); }
    std::optional<std::string> localHostName() override { return inner_.localHostName(); }
    std::optional<HostEntry> hostByName(std::string_view name) override {
        return inner_.hostByName(name);
    }
    std::optional<std::string> hostByAddress(std::uint32_t address) override {
        return inner_.hostByAddress(address);
    }
    std::uint32_t lastError() const override { return inner_.lastError(); }

private:
    sim::ManualClock& clock_;
    PosixSocketLayer inner_;
    std::chrono::milliseconds step_{0};
    int receiveCalls_ = 0;
};

}  // namespace orvanta::testing

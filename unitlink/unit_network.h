#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "unitlink/winsock_errors.h"

namespace orvanta {

// One TCP connection to a unit. Nothing here waits: a connect reports back later, writes go out
// as the connection takes them, and received bytes and the end of the connection are told to the
// handlers. After the socket is destroyed no handler is called again.
class UnitSocket {
public:
    virtual ~UnitSocket() = default;

    // Connects to an IPv4 address and port (host byte order); `done` is told 0 once connected,
    // or the Winsock error number of the failure. Called once per socket.
    virtual void connectTo(std::uint32_t address, std::uint16_t port,
                           std::function<void(std::uint32_t error)> done) = 0;
    // Queues bytes for sending on a connected socket.
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
    // The socket number the trace names, or -1.
    virtual int handle() const = 0;

    // Bytes that arrived, in order.
    std::function<void(std::span<const std::uint8_t> bytes)> onReceived;
    // The connection ended: 0 when the unit closed it, otherwise the Winsock error number.
    std::function<void(std::uint32_t error)> onClosed;
};

struct HostEntry {
    std::string officialName;
    std::vector<std::uint32_t> addresses;  // IPv4, host byte order
};

// A host look-up under way; dropping it abandons the look-up and its callback.
class Lookup {
public:
    virtual ~Lookup() = default;
};

// Where unit connections come from: sockets and name look-ups, shaped after the socket calls the
// console was designed on, with failures as Winsock error numbers so the socket-error texts apply.
class UnitNetwork {
public:
    virtual ~UnitNetwork() = default;

    // A new TCP socket; making one never fails.
    virtual std::unique_ptr<UnitSocket> createSocket() = 0;
    virtual std::optional<std::string> localHostName() = 0;

    // Forward look-up of a host name; `done` gets the entry, or nothing and the error number.
    [[nodiscard]] virtual std::unique_ptr<Lookup> lookUpName(
        std::string_view name,
        std::function<void(std::optional<HostEntry> host, std::uint32_t error)> done) = 0;
    // Reverse look-up of an IPv4 address (host byte order).
    [[nodiscard]] virtual std::unique_ptr<Lookup> lookUpAddress(
        std::uint32_t address,
        std::function<void(std::optional<std::string> name, std::uint32_t error)> done) = 0;
};

// "a.b.c.d" for an address in host byte order.
std::string DottedAddress(std::uint32_t address);

}  // namespace orvanta

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

using SocketHandle = int;
// The value a unit's socket slot holds when it has no socket.
inline constexpr SocketHandle kNoSocket = -1;

// Winsock error numbers the console reports (the socket-error texts are keyed by them).
namespace wsa_error {
inline constexpr std::uint32_t kInterrupted = 10004;
inline constexpr std::uint32_t kAccessDenied = 10013;
inline constexpr std::uint32_t kBadAddress = 10014;
inline constexpr std::uint32_t kInvalidArgument = 10022;
inline constexpr std::uint32_t kWouldBlock = 10035;
inline constexpr std::uint32_t kInProgress = 10036;
inline constexpr std::uint32_t kAlready = 10037;
inline constexpr std::uint32_t kNotSocket = 10038;
inline constexpr std::uint32_t kAddressFamilyNotSupported = 10047;
inline constexpr std::uint32_t kAddressInUse = 10048;
inline constexpr std::uint32_t kAddressNotAvailable = 10049;
inline constexpr std::uint32_t kNetworkDown = 10050;
inline constexpr std::uint32_t kNetworkUnreachable = 10051;
inline constexpr std::uint32_t kConnectionAborted = 10053;
inline constexpr std::uint32_t kConnectionReset = 10054;
inline constexpr std::uint32_t kNoBufferSpace = 10055;
inline constexpr std::uint32_t kIsConnected = 10056;
inline constexpr std::uint32_t kNotConnected = 10057;
inline constexpr std::uint32_t kShutdown = 10058;
inline constexpr std::uint32_t kTimedOut = 10060;
inline constexpr std::uint32_t kConnectionRefused = 10061;
inline constexpr std::uint32_t kHostUnreachable = 10065;
inline constexpr std::uint32_t kNotInitialised = 10093;
inline constexpr std::uint32_t kHostNotFound = 11001;
inline constexpr std::uint32_t kTryAgain = 11002;
inline constexpr std::uint32_t kNoRecovery = 11003;
inline constexpr std::uint32_t kNoData = 11004;
}  // namespace wsa_error

struct HostEntry {
    std::string officialName;
    std::vector<std::uint32_t> addresses;  // IPv4, host byte order
};

// The TCP client calls the console needs, shaped after the Winsock calls: failures return
// a failure value and leave a Winsock error number for lastError().
class SocketLayer {
public:
    virtual ~SocketLayer() = default;

    // Returns 0, or the error number when the layer cannot start; until it has started every
    // other call fails with kNotInitialised.
    virtual std::uint32_t startup() = 0;

    // A TCP stream socket, or kNoSocket.
    virtual SocketHandle createTcpSocket() = 0;
    // Connects to an IPv4 address and port (host byte order) within the time given.
    virtual bool connect(SocketHandle socket, std::uint32_t address, std::uint16_t port,
                         std::chrono::milliseconds timeout) = 0;
    // Sends every byte or fails.
    virtual bool send(SocketHandle socket, std::span<const std::uint8_t> bytes) = 0;
    // Waits up to `timeout` for data: the number of bytes received (at most bytes.size()),
    // 0 when the peer has closed its end, -1 on failure or expiry (kTimedOut).
    virtual int receive(SocketHandle socket, std::span<std::uint8_t> bytes,
                        std::chrono::milliseconds timeout) = 0;
    // Ends both directions; the handle stays valid until close().
    virtual void shutdown(SocketHandle socket) = 0;
    virtual void close(SocketHandle socket) = 0;

    virtual std::optional<std::string> localHostName() = 0;
    virtual std::optional<HostEntry> hostByName(std::string_view name) = 0;
    // Reverse lookup of an IPv4 address (host byte order).
    virtual std::optional<std::string> hostByAddress(std::uint32_t address) = 0;

    virtual std::uint32_t lastError() const = 0;
};

// "a.b.c.d" for an address in host byte order.
std::string DottedAddress(std::uint32_t address);

}  // namespace orvanta

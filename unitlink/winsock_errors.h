/*
 * Names the Winsock error codes as typed constants, so code can use them without the Windows
 * socket headers. The values must stay equal to the system's own numbers, or a reported error
 * would match the wrong name.
 */
#pragma once

#include <cstdint>

namespace orvanta {

// Winsock error numbers the console reports (the socket-error texts are keyed by them).
namespace wsa_error {
inline constexpr std::uint32_t kInterrupted = 10004;
inline constexpr std::uint32_t kAccessDenied = 10013;
inline constexpr std::uint32_t kBadAddress = 10014;
inline constexpr std::uint32_t kInvalidArgument = 10022;
// On a non-blocking socket this means the operation cannot finish at once, not that the connection
// failed.
inline constexpr std::uint32_t kWouldBlock = 10035;
inline constexpr std::uint32_t kInProgress = 10036;
inline constexpr std::uint32_t kAlready = 10037;
inline constexpr std::uint32_t kNotSocket = 10038;
inline constexpr std::uint32_t kAddressFamilyNotSupported = 10047;
inline constexpr std::uint32_t kAddressInUse = 10048;
inline constexpr std::uint32_t kAddressNotAvailable = 10049;
inline constexpr std::uint32_t kNetworkDown = 10050;
inline constexpr std::uint32_t kNetworkUnreachable = 10051;
// The local side gave up the connection here, while 10054 means the peer reset it.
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
// The 11001 to 11004 group comes from name lookup, before any connection is tried. Of these, 11002
// is the temporary one, where a later lookup may succeed.
inline constexpr std::uint32_t kHostNotFound = 11001;
inline constexpr std::uint32_t kTryAgain = 11002;
inline constexpr std::uint32_t kNoRecovery = 11003;
inline constexpr std::uint32_t kNoData = 11004;
}  // namespace wsa_error

}  // namespace orvanta

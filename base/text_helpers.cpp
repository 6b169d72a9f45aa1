/*
 * Formats printf-style texts into a buffer of fixed size and hands them to a Reporter as status
 * text, message box or trace. The variadic functions share FormatBoundedV, which does the
 * bounding, so a long text is cut rather than refused. TraceSocketError also appends a description
 * looked up by error code, and keeps the result within the same bound.
 */
#include "base/text_helpers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "base/completion.h"

namespace orvanta {

namespace {

// Searched from front to back, so the order is free. The size is written out: one entry too many
// fails to compile, while one too few leaves a zeroed pair at the end. Most descriptions bring
// their own line feed.
constexpr std::array<std::pair<std::uint32_t, const char*>, 18> kSocketErrorDescriptions{{
    {10004, "The (blocking) Windows Socket 1.1 call was canceled through WSACancelBlockingCall.\n"},
    {10013,
     "Attempt to connect datagram socket to broadcast address failed because setsockopt option "
     "SO_BROADCAST is not enabled.\n"},
    {10014,
     "The name or the namelen parameter is not a valid part of the user address space, the "
     "namelen parameter is too small, or the name parameter contains incorrect address format "
     "for the associated address family.\n"},
    {10022,
     "The parameter s is a listening socket, or the destination address specified is not "
     "consistent with that of the constrained group the socket belongs to.\n"},
    {10035,
     "The socket is marked as nonblocking and the connection cannot be completed immediately.\n"},
    {10036,
     "A blocking Windows Sockets 1.1 call is in progress, or the service provider is still "
     "processing a callback function.\n"},
    {10037, "A nonblocking connect call is in progress on the specified socket.\n"},
    {10038, "The descriptor is not a socket.\n"},
    {10047, "Addresses in the specified family cannot be used with this socket.\n"},
    {10048,
     "The socket's local address is already in use and the socket was not marked to allow "
     "address reuse with SO_REUSEADDR. This error usually occurs when executing bind, but could "
     "be delayed until this function if the bind was to a partially wild-card address "
     "(involving ADDR_ANY) and if a specific address needs to be committed at the time of this "
     "function.\n"},
    {10049, "The remote address is not a valid address (such as ADDR_ANY)\n"},
    {10050, "The network subsystem has failed.\n"},
    {10051, "The network cannot be reached from this host at this time.\n"},
    {10055, "No buffer space is available. The socket cannot be connected.\n"},
    {10056, "The socket is already connected (connection-oriented sockets only).\n"},
    {10060, "Attempt to connect timed out without establishing a connection.\n"},
    {10061, "The attempt to connect was forcefully rejected.\n"},
    {10093, "A successful WSAStartup must occur before using this function.\n"},
}};

}  // namespace

std::string FormatBoundedV(const char* format, va_list args) {
    std::array<char, kTextBufferSize> buffer{};
    const int written = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    // vsnprintf returns the length the whole text would have had, so a cut text still gives a
    // positive number; only a formatting failure is negative, and it yields an empty text.
    if (written < 0) {
        return {};
    }
    // vsnprintf already cut the text to the buffer and terminated it.
    return std::string(buffer.data());
}

std::string FormatBounded(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatBoundedV(format, args);
    va_end(args);
    return text;
}

void StatusPrintf(Reporter& reporter, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatBoundedV(format, args);
    va_end(args);
    reporter.showStatus(text);
}

void ShowMessageBox(Reporter& reporter, const BoxMessage& message) {
    // The callback does nothing but must be callable: a reporter may call it without a check, as
    // SilentReporter does, and an empty std::function would throw.
    reporter.openMessageBox(message, [] {});
}

void MessageBoxPrintf(Reporter& reporter, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatBoundedV(format, args);
    va_end(args);
    // The box gets BoxMessage's defaults: a warning without title, unit or group, so it replaces
    // no other box.
    ShowMessageBox(reporter, BoxMessage(std::move(text)));
}

void TracePrintf(Reporter& reporter, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatBoundedV(format, args);
    va_end(args);
    reporter.trace(text);
}

void TraceSocketError(Reporter& reporter, std::uint32_t errorCode, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatBoundedV(format, args);
    va_end(args);
    // A code that is not in the table leaves the caller's text as it is, without any note of the
    // code.
    if (const char* description = SocketErrorDescription(errorCode)) {
        text += description;
        // The formatted part and the description each fit, but together they may not. The end of
        // the description is what gets cut; the min keeps resize from padding a shorter text with
        // null characters.
        text.resize(std::min(text.size(), kTextBufferSize - 1));
    }
    reporter.trace(text);
}

// The result points to a string literal, so callers may keep it and must not free it; null means
// the code is unknown.
const char* SocketErrorDescription(std::uint32_t errorCode) {
    for (const auto& [code, description] : kSocketErrorDescriptions) {
        if (code == errorCode) {
            return description;
        }
    }
    return nullptr;
}

}  // namespace orvanta

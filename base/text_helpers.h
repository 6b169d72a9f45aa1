#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "base/reporter.h"

namespace orvanta {

// Every text is formatted into a buffer of this size, so it holds at most 1023 characters;
// a longer result is cut there.
inline constexpr std::size_t kTextBufferSize = 1024;

#define ORVANTA_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

std::string FormatBoundedV(const char* format, va_list args) ORVANTA_PRINTF(1, 0);
std::string FormatBounded(const char* format, ...) ORVANTA_PRINTF(1, 2);

void StatusPrintf(Reporter& reporter, const char* format, ...) ORVANTA_PRINTF(2, 3);
// Opens the box and returns at once: a box informs, and nothing waits for it to close.
void ShowMessageBox(Reporter& reporter, const BoxMessage& message);
void MessageBoxPrintf(Reporter& reporter, const char* format, ...) ORVANTA_PRINTF(2, 3);
void TracePrintf(Reporter& reporter, const char* format, ...) ORVANTA_PRINTF(2, 3);
// Traces the caller's text followed by the description of a Winsock error number, when
// the number is one the console knows; the finished text is not formatted again.
void TraceSocketError(Reporter& reporter, std::uint32_t errorCode, const char* format, ...)
    ORVANTA_PRINTF(3, 4);

// The description of a Winsock error number (ending in a line feed), or nullptr.
const char* SocketErrorDescription(std::uint32_t errorCode);

}  // namespace orvanta

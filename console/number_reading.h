#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvanta {

// Longest text an edit field is read from.
inline constexpr std::size_t kFieldReadLimit = 63;

// The integer at the start of a text as the C library reads one: leading blanks, an optional
// sign, then digits up to the first other character; 0 when there are none. Only the first
// `limit` characters are read; values beyond 64 bits saturate instead of overflowing.
std::int64_t ReadLeadingInteger(std::string_view text, std::size_t limit = kFieldReadLimit);

// The decimal floating-point number at the start of a text (leading blanks skipped, anything
// after the number ignored); 0 when there is none. Only the first `limit` characters are read.
double ReadLeadingFloat(std::string_view text, std::size_t limit = kFieldReadLimit);

}  // namespace orvanta

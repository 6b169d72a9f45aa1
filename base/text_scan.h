#pragma once

#include <cstdint>
#include <string_view>

// Reading settings and edit-field texts the way the C library reads them (atoi, atof, strtoul),
// but without its undefined behaviour on numbers out of range and without depending on the
// locale, which the Qt front end sets from the environment.
namespace orvanta::text_scan {

// An edit field's text is read from its first 63 characters only.
inline constexpr std::size_t kFieldReadLimit = 63;
inline std::string_view FieldText(std::string_view text) {
    return text.substr(0, kFieldReadLimit);
}

bool EqualsNoCase(std::string_view text, std::string_view other);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool IsDecimalDigit(char c);

// The C library's white space: blank, tab, line feed, vertical tab, form feed, return.
std::string_view SkipCSpace(std::string_view text);

// A run of decimal digits at the start of a text. A value beyond 64 bits saturates.
struct DigitRun {
    std::uint64_t value = 0;
    std::size_t length = 0;
    bool saturated = false;
};
DigitRun ReadDigits(std::string_view text);

// Removes an optional leading "+" or "-" and tells whether it was "-".
bool TakeSign(std::string_view& text);

// Leading white space, an optional sign, then digits up to the first other character; no
// digits give 0, and a value beyond 32 bits saturates.
std::int32_t ScanDecimal(std::string_view text);

// Leading white space, then the longest decimal float form (including "inf" and "nan"); none
// gives 0. A value beyond the float range becomes an infinity, a tiny one 0.
float ScanFloat(std::string_view text);

}  // namespace orvanta::text_scan

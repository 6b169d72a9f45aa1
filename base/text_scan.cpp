/*
 * Parses numbers from the front of a text view by narrowing that view step by step. ScanDecimal
 * and ScanFloat begin alike: white space goes, one sign is taken, and the rest is read as a
 * magnitude that gets the sign last. Whole numbers go through ReadDigits, which guards against
 * overflow. Floats go through from_chars, and LiesAboveDoubleRange settles what its range error
 * means. No state is kept between calls.
 */
#include "base/text_scan.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace orvanta::text_scan {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// For a decimal float text that does not fit a double: whether it lies above the range (so it
// reads as an infinity, as strtod gives) rather than below it (so it reads as 0). Decided by
// the power of ten of its first significant digit.
bool LiesAboveDoubleRange(std::string_view number) {
    const std::size_t exponentAt = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, exponentAt);
    // Without the npos case, npos + 1 would wrap to 0 and the mantissa would be read as the
    // exponent. ScanDecimal saturates, so an overlong exponent keeps its sign, and 64 bits leave
    // room for the sum below.
    const std::int64_t exponent =
        exponentAt == std::string_view::npos ? 0 : ScanDecimal(number.substr(exponentAt + 1));
    const auto integerDigits =
        static_cast<std::int64_t>(mantissa.substr(0, mantissa.find('.')).size());
    const auto firstSignificant = static_cast<std::int64_t>(mantissa.find_first_not_of("0."));
    // The point takes up one index, so only digits before it need the extra -1: "123" gives 3 - 0
    // - 1 = 2, and "0.001" gives 1 - 4 = -3.
    const std::int64_t power = firstSignificant < integerDigits
                                   ? integerDigits - firstSignificant - 1
                                   : integerDigits - firstSignificant;
    return power + exponent >= 0;
}

}  // namespace

bool EqualsNoCase(std::string_view text, std::string_view other) {
    return text.size() == other.size() && StartsWithNoCase(text, other);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // The length test must come first, because std::equal reads prefix.size() characters from
    // text.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view SkipCSpace(std::string_view text) {
    const auto first = std::find_if_not(text.begin(), text.end(), IsCSpace);
    return text.substr(static_cast<std::size_t>(first - text.begin()));
}

DigitRun ReadDigits(std::string_view text) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    DigitRun run;
    for (; run.length < text.size() && IsDecimalDigit(text[run.length]); ++run.length) {
        const auto digit = static_cast<std::uint64_t>(text[run.length] - '0');
        // Tested before multiplying, so nothing wraps: at 1844674407370955161 a next digit 5 still
        // fits, while 6 saturates. The loop then runs on, so length covers the whole run, and the
        // flag tells an overflow from an exact maximum.
        if (run.saturated || run.value > (kMax - digit) / 10) {
            run.saturated = true;
            run.value = kMax;
        } else {
            run.value = run.value * 10 + digit;
        }
    }
    return run;
}

bool TakeSign(std::string_view& text) {
    if (text.empty() || (text.front() != '+' && text.front() != '-')) {
        return false;
    }
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

std::int32_t ScanDecimal(std::string_view text) {
    text = SkipCSpace(text);
    const bool negative = TakeSign(text);
    constexpr auto kLargest = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max());
    // The negative side reaches one further: "-2147483649" is cut to 2147483648 and gives
    // -2147483648. The minimum is taken unsigned, before the cast, so a saturated 64-bit value
    // cannot turn negative.
    const std::int64_t limit = negative ? kLargest + 1 : kLargest;
    const auto magnitude =
        static_cast<std::int64_t>(std::min<std::uint64_t>(ReadDigits(text).value, limit));
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

float ScanFloat(std::string_view text) {
    text = SkipCSpace(text);
    const bool negative = TakeSign(text);
    // from_chars takes no "+" and would read a second sign as the number's own.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        return 0.0f;
    }
    // Stays 0 when from_chars finds no number, since it leaves the value untouched on failure.
    double value = 0.0;
    const char* const begin = text.data();
    const auto [end, error] =
        std::from_chars(begin, begin + text.size(), value, std::chars_format::general);
    // On this error end still points past the matched number, so trailing text stays out of the
    // range decision.
    if (error == std::errc::result_out_of_range) {
        const std::string_view number(begin, static_cast<std::size_t>(end - begin));
        value = LiesAboveDoubleRange(number) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return static_cast<float>(negative ? -value : value);
}

}  // namespace orvanta::text_scan

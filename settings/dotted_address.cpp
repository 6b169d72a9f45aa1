/*
 * Converts between dotted IPv4 text and a 32-bit number with the first part in the top byte.
 * Reading and problem reporting share one scan and one range test, so a text has a problem exactly
 * when ReadDottedAddress gives nothing.
 */
#include "settings/dotted_address.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/text_helpers.h"
#include "base/text_scan.h"

namespace orvanta {

namespace {

constexpr std::size_t kAddressTextLimit = 63;
constexpr int kAddressParts = 4;
constexpr std::uint32_t kLargestPart = 255;

using AddressParts = std::array<std::uint32_t, kAddressParts>;

// One "%u" conversion: white space, an optional sign, digits. A "-" negates modulo 2^32 and a
// value beyond 64 bits reads as the largest, as strtoul does; beyond 32 bits it stays above any
// part instead of wrapping into range.
std::optional<std::uint32_t> ScanUnsignedPart(std::string_view& text) {
    text = text_scan::SkipCSpace(text);
    const bool negative = text_scan::TakeSign(text);
    const text_scan::DigitRun digits = text_scan::ReadDigits(text);
    if (digits.length == 0) {
        return std::nullopt;
    }
    text.remove_prefix(digits.length);
    // A negated part such as "-1" becomes huge and fails the range test. A saturated run is not
    // negated, since the largest 64-bit value would turn into 1 and pass as a part.
    const std::uint64_t value = (negative && !digits.saturated) ? 0 - digits.value : digits.value;
    // A plain cast would turn 4294967297 into 1; the clamp keeps it out of range.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<AddressParts> ScanAddressParts(std::string_view text) {
    text = text.substr(0, kAddressTextLimit);
    AddressParts parts{};
    for (int part = 0; part < kAddressParts; ++part) {
        if (part > 0) {
            // The dot must follow the number directly: "10 .0.0.1" fails, while "10. 0.0.1" reads,
            // because white space is skipped before digits.
            if (!text.starts_with('.')) {
                return std::nullopt;
            }
            text.remove_prefix(1);
        }
        const std::optional<std::uint32_t> number = ScanUnsignedPart(text);
        if (!number) {
            return std::nullopt;
        }
        parts[part] = *number;
    }
    return parts;
}

bool PartsInRange(const AddressParts& parts) {
    return std::all_of(parts.begin(), parts.end(),
                       [](std::uint32_t part) { return part <= kLargestPart; });
}

}  // namespace

std::optional<std::uint32_t> ReadDottedAddress(std::string_view text) {
    const std::optional<AddressParts> parts = ScanAddressParts(text);
    if (!parts || !PartsInRange(*parts)) {
        return std::nullopt;
    }
    std::uint32_t address = 0;
    for (const std::uint32_t part : *parts) {
        address = (address << 8) | part;
    }
    return address;
}

std::uint32_t ParseDottedAddress(std::string_view text) {
    return ReadDottedAddress(text).value_or(0);
}

const char* DottedAddressProblem(std::string_view text) {
    const std::optional<AddressParts> parts = ScanAddressParts(text);
    if (!parts) {
        return "is not an IPv4 address: it does not hold four numbers";
    }
    return PartsInRange(*parts) ? nullptr : "is not an IPv4 address: a part is above 255";
}

std::string FormatDottedAddress(std::uint32_t address) {
    return FormatBounded("%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                         (address >> 8) & 0xFF, address & 0xFF);
}

}  // namespace orvanta

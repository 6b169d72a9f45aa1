#include "settings/dotted_address.h"

#include <optional>

#include "base/text_scan.h"

namespace orvanta {

namespace {

constexpr std::size_t kAddressTextLimit = 63;
constexpr int kAddressParts = 4;

// One "%u" conversion: white space, an optional sign, digits. A "-" negates modulo 2^32 and a
// value beyond 64 bits reads as the largest, as strtoul does.
std::optional<std::uint32_t> ScanUnsignedPart(std::string_view& text) {
    text = text_scan::SkipCSpace(text);
    const bool negative = text_scan::TakeSign(text);
    const text_scan::DigitRun digits = text_scan::ReadDigits(text);
    if (digits.length == 0) {
        return std::nullopt;
    }
    text.remove_prefix(digits.length);
    const std::uint64_t value = (negative && !digits.saturated) ? 0 - digits.value : digits.value;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::uint32_t ParseDottedAddress(std::string_view text) {
    text = text.substr(0, kAddressTextLimit);
    std::uint32_t address = 0;
    for (int part = 0; part < kAddressParts; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.') {
                return 0;
            }
            text.remove_prefix(1);
        }
        const std::optional<std::uint32_t> number = ScanUnsignedPart(text);
        if (!number) {
            return 0;
        }
        address = (address << 8) | *number;
    }
    return address;
}

}  // namespace orvanta

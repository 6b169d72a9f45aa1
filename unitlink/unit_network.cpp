/*
 * Formats a host-order IPv4 address as dotted text, highest byte first: 0x7F000001 gives
 * 127.0.0.1.
 */
#include "unitlink/unit_network.h"

#include "base/text_helpers.h"

namespace orvanta {

std::string DottedAddress(std::uint32_t address) {
    return FormatBounded("%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                         (address >> 8) & 0xFFu, address & 0xFFu);
}

}  // namespace orvanta

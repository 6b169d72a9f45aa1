#pragma once

#include <cstdint>
#include <string_view>

namespace orvanta {

// The IPv4 address, in host byte order, that an address setting ("10.0.0.21") names: four
// numbers read as scanf's "%u.%u.%u.%u" reads them, shifted together in unsigned 32-bit
// arithmetic without a range check on the parts. Only the first 63 characters count. A text
// without four numbers gives 0.0.0.0.
std::uint32_t ParseDottedAddress(std::string_view text);

}  // namespace orvanta

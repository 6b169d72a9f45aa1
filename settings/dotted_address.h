#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// The IPv4 address, in host byte order, that an address setting ("10.0.0.21") names: four
// numbers from 0 to 255 read as scanf's "%u.%u.%u.%u" reads them (blanks before a number, a
// sign, and anything after the fourth number are allowed). Only the first 63 characters count.
// None for a text without four numbers or with a number above 255.
std::optional<std::uint32_t> ReadDottedAddress(std::string_view text);

// ReadDottedAddress, with 0.0.0.0 for a text that names no address.
std::uint32_t ParseDottedAddress(std::string_view text);

// Why a text names no address, completing the sentence "<text> ...", or nullptr when it names
// one.
const char* DottedAddressProblem(std::string_view text);

// "a.b.c.d", most significant byte first.
std::string FormatDottedAddress(std::uint32_t address);

}  // namespace orvanta

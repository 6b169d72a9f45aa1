#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace orvanta {

// A packet as liblo is given it: each message without a type-tag string, alone or inside a
// bundle at any depth, gains an empty one, so it is read as a message without arguments (bytes
// after its address, which no type tag describes, are dropped). Anything else, also a packet
// that is not OSC, is left as it is, for liblo to read or refuse.
std::vector<std::byte> WithTypeTags(std::span<const std::byte> packet);

}  // namespace orvanta

#pragma once

#include <cstdint>
#include <span>

#include "unitlink/link_context.h"
#include "protocol/command_frame.h"

namespace orvanta {

// Sends one command to one unit and returns a copy of its reply. `values` (may be empty)
// supplies values 0..count-1 of the request; with `flag` 0 the reply's values 0..count-1 are
// copied back into it. Error replies are reported to the operator before returning.
CommandFrame ApiExchange(LinkContext& context, std::uint16_t unit, std::uint16_t major,
                         std::uint16_t minor, std::uint16_t param, std::span<float> values,
                         std::uint16_t count, std::uint8_t flag);

// The message-box text for a unit error code (0 gives an empty text).
std::string UnitErrorText(std::uint16_t major, std::uint16_t minor, std::int16_t error);

}  // namespace orvanta

#pragma once

#include <cstdint>

#include "unitlink/link_context.h"

namespace orvanta {

// The state the whole console shares: the units and their links, the speed percentage and the
// jog-repeat state. One per program; tests build their own.
struct ConsoleContext : LinkContext {
    using LinkContext::LinkContext;

    // Browse speed percentage 0..100, stepped by the speed keys and set by the Speed slider.
    std::int16_t speedPercent = 0;
    // What the jog repeat sends while a jog control is held: -1 = every connected unit.
    std::int32_t jogTarget = 0;
    float jogSpeed = 0.0f;
};

}  // namespace orvanta

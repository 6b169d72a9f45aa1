#pragma once

#include <cstdint>
#include <vector>

#include "base/task_scope.h"
#include "unitlink/link_context.h"

namespace orvanta {

class Operations;

// The state the whole console shares: the units and their links, the operations under way, the
// speed percentage and the jog-repeat state. One per program; tests build their own.
struct ConsoleContext : LinkContext {
    using LinkContext::LinkContext;

    // Browse speed percentage 0..100, stepped by the speed keys and set by the Speed slider.
    std::int16_t speedPercent = 0;
    // What the jog repeat sends while a jog control is held: -1 = every connected unit.
    std::int32_t jogTarget = 0;
    float jogSpeed = 0.0f;

    // Every owner of operations on the units (see Operations); a stop ends what each runs.
    std::vector<Operations*> operationOwners;
    // Replies still to come for commands that went out at once, such as the stops.
    TaskScope replies;
    // How many stops the operator has pressed: a jog held since before the latest one sends
    // nothing more, not even its speed 0 at the release.
    std::uint64_t stopsPressed = 0;
};

}  // namespace orvanta

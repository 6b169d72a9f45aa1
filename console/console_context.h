#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "console/command_outcome.h"
#include "console/step_run_end.h"
#include "console/unit_events.h"
#include "console/unit_orders.h"
#include "unitlink/link_context.h"

namespace orvanta {

class Operations;
class StopPath;

// The state the whole console shares: the units and their links, what each unit was told, the
// operations under way, the speed percentage and the jog-repeat state. One per program; tests
// build their own.
struct ConsoleContext : LinkContext {
    using LinkContext::LinkContext;

    // Browse speed percentage 0..100, stepped by the speed keys and set by the Speed slider.
    std::int16_t speedPercent = 0;
    // What the jog repeat sends while a jog control is held: -1 = every connected unit. The
    // ticket of the press that began the hold: a unit stopped since is sent nothing more.
    std::int32_t jogTarget = 0;
    float jogSpeed = 0.0f;
    std::optional<OrderTicket> jogTicket;

    // What each unit has been told and is still owed.
    UnitOrders orders;
    // What became of each operator's command.
    CommandOutcomes outcomes;
    // What befell each unit's connection: losses, silences, returns, owed stops.
    UnitEvents unitEvents;
    // How each step run ended.
    StepRunEnds stepRunEnds;
    // The speed override the speed keys last sent to the units (0..100), nothing before the
    // first.
    std::optional<std::int16_t> speedSent;
    // Every owner of operations on the units (see Operations); a stop ends what each runs.
    std::vector<Operations*> operationOwners;
    // The one way to stop units, set by the supervisor that owns it: a refusal after the write
    // stops the take through it.
    StopPath* stopPath = nullptr;
    // HalfTakes: a unit refusing an All motion command leaves the others carrying on, rather
    // than stopping the take.
    bool halfTakes = false;
};

}  // namespace orvanta

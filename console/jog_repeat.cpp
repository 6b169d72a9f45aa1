/*
 * Turns a jog target into BrowseSpeed commands, for the units in the take or for a single unit,
 * and sends nothing for a target outside both cases.
 */
#include "console/jog_repeat.h"

#include "console/command_units.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

Task<void> SendToJogTarget(ConsoleContext* context, OrderTicket ticket, std::int32_t target,
                           float speed) {
    if (target == kAllUnitsTarget) {
        co_await CommandUnits(*context, ticket, context->unitTable.unitsInTake(),
                              command::BrowseSpeed(protocol::kAllUnitsParam, speed));
    } else if (target >= 0 && target < kUnitCount) {
        // The range test above makes the narrowing to 16 bits exact.
        co_await CommandUnit(*context, ticket, target,
                             command::BrowseSpeed(static_cast<std::uint16_t>(target), speed));
    }
}

}  // namespace orvanta

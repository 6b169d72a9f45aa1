#pragma once

#include "base/task.h"
#include "console/console_context.h"
#include "console/unit_orders.h"

namespace orvanta {

// The Goto button of the Control, Step and Browse pages: every connected unit waiting in
// Goto Ready is sent Goto, all at once, then "Tarlo %d sent Goto" is shown for each in unit
// order (naming it as not reached when the Goto did not reach it); other units are passed over.
Task<void> GotoReadyUnits(ConsoleContext& context, OrderTicket ticket);

}  // namespace orvanta

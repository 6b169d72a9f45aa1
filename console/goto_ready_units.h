#pragma once

#include <string>

#include "base/task.h"
#include "console/command_outcome.h"
#include "console/console_context.h"
#include "console/unit_orders.h"

namespace orvanta {

// The Goto button of the Control, Step and Browse pages (`command` names it): refused as a whole
// unless every unit in the take is ready for it, waiting in Goto Ready (see RefuseUnreadyTake);
// otherwise every connected unit waiting in Goto Ready is sent Goto, all at once, then "Tarlo %d
// sent Goto" is shown for each in unit order (naming it as not reached when the Goto did not
// reach it). With no unit in Goto Ready nothing is sent and the status line stays as it was; the
// outcome says so.
Task<void> GotoReadyUnits(ConsoleContext* context, OrderTicket ticket, std::string command,
                          OutcomeHandler told = {});

}  // namespace orvanta

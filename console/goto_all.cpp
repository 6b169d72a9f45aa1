/*
 * Sends Goto to the connected units in Goto Ready one after another, each send awaited before the
 * next unit's state is read.
 */
#include "console/goto_all.h"

#include "base/text_helpers.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

Task<void> GotoAll(ConsoleContext& context) {
    for (int unit : ConnectedUnits(context)) {
        if (context.unitTable.units[unit].runState == run_state::kGotoReady) {
            co_await command::Goto(context, unit);
            StatusPrintf(context.reporter, "Tarlo %d sent Goto", unit + 1);
        }
    }
}

}  // namespace orvanta

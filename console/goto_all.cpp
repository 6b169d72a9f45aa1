#include "console/goto_all.h"

#include "base/text_helpers.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

void GotoAll(ConsoleContext& context) {
    command::ForEachConnectedUnit(context, [&](int unit) {
        if (context.unitTable.units[unit].runState == run_state::kGotoReady) {
            command::Goto(context, unit);
            StatusPrintf(context.reporter, "Tarlo %d sent Goto", unit + 1);
        }
    });
}

}  // namespace orvanta

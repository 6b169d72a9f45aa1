/*
 * Sends Goto to those units of the take that wait in Goto Ready. Both refusals return before
 * anything is sent; otherwise the status lines wait until CommandUnits has finished, and the
 * command's outcome is told last.
 */
#include "console/goto_ready_units.h"

#include "base/text_helpers.h"
#include "console/command_units.h"
#include "console/take_readiness.h"

namespace orvanta {

Task<void> GotoReadyUnits(ConsoleContext* context, OrderTicket ticket, std::string command,
                          OutcomeHandler told) {
    // `told` goes along because a refusal here ends the command with no further outcome from this
    // function.
    if (RefuseUnreadyTake(*context, command, TakeNeed::GotoReady, "is not in Goto Ready", told)) {
        co_return;
    }
    std::vector<int> ready;
    for (int unit : context->unitTable.unitsInTake()) {
        if (context->unitTable.units[unit].runState == run_state::kGotoReady) {
            ready.push_back(unit);
        }
    }
    if (ready.empty()) {
        context->outcomes.tell(Refused(command, {"no unit waits in Goto Ready"}), told);
        co_return;
    }
    const UnitsAnswered answered = co_await CommandUnits(*context, ticket, ready, command::Goto());
    for (const UnitsAnswered::Answer& answer : answered.answers()) {
        // Units count from 0 but are shown from 1: unit 2 is "Tarlo 3".
        const std::string sent = FormatBounded("Tarlo %d sent Goto", answer.unit + 1);
        StatusPrintf(context->reporter, "%s",
                     answer.reply.reached()
                         ? sent.c_str()
                         : (sent + " - not reached: " + UnitListText({answer.unit})).c_str());
    }
    context->outcomes.tell(
        Sent(std::move(command), answered, "Goto sent to the units in Goto Ready"), told);
}

}  // namespace orvanta

#include "console/command_outcome.h"

#include <utility>

#include "console/command_units.h"

namespace orvanta {

CommandOutcome Refused(std::string command, const std::vector<std::string>& refusals) {
    CommandOutcome outcome;
    outcome.text = command + " refused";
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        outcome.text += (i == 0 ? ": " : ", ") + refusals[i];
    }
    outcome.command = std::move(command);
    return outcome;
}

CommandOutcome Sent(std::string command, const UnitsAnswered& answered,
                    const std::string& acknowledgement) {
    CommandOutcome outcome;
    outcome.command = std::move(command);
    outcome.sent = true;
    outcome.text = answered.acknowledgement(acknowledgement);
    outcome.notReached = answered.notReached();
    outcome.late = answered.late();
    for (const UnitsAnswered::Answer& answer : answered.answers()) {
        outcome.units.push_back(answer.unit);
        if (answer.reply.answered() && answer.reply.errorCode() != 0) {
            outcome.refusedBy.push_back(answer.unit);
        }
    }
    return outcome;
}

void CommandOutcomes::tell(const CommandOutcome& outcome, const OutcomeHandler& caller) const {
    Broadcast<CommandOutcome>::tell(outcome);
    if (caller) {
        caller(outcome);
    }
}

}  // namespace orvanta

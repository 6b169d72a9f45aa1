#include "console/command_outcome.h"

#include <algorithm>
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

namespace {

// "Shoot All refused by Tarlo 2 - Illegal run state; taken by Tarlo 1", with the units not
// reached and those that did not answer in time after it: a refusal never reads as sent.
std::string RefusalText(const CommandOutcome& outcome, const UnitsAnswered& answered) {
    std::string refusals;
    std::vector<int> taken;
    for (const UnitsAnswered::Answer& answer : answered.answers()) {
        if (std::find(outcome.refusedBy.begin(), outcome.refusedBy.end(), answer.unit) !=
            outcome.refusedBy.end()) {
            refusals += (refusals.empty() ? "" : ", ") + UnitListText({answer.unit}) + " - " +
                        UnitErrorName(answer.reply.errorCode());
        } else if (answer.reply.answered()) {
            taken.push_back(answer.unit);
        }
    }
    const std::string takenBy = taken.empty() ? "" : "; taken by " + UnitListText(taken);
    return answered.acknowledgement(outcome.command + " refused by " + refusals + takenBy);
}

}  // namespace

CommandOutcome Sent(std::string command, const UnitsAnswered& answered,
                    const std::string& acknowledgement) {
    CommandOutcome outcome;
    outcome.command = std::move(command);
    outcome.sent = true;
    outcome.notReached = answered.notReached();
    outcome.late = answered.late();
    for (const UnitsAnswered::Answer& answer : answered.answers()) {
        outcome.units.push_back(answer.unit);
        if (answer.reply.answered() && answer.reply.errorCode() != 0) {
            outcome.refusedBy.push_back(answer.unit);
        }
    }
    outcome.text = outcome.refusedBy.empty() ? answered.acknowledgement(acknowledgement)
                                             : RefusalText(outcome, answered);
    return outcome;
}

void CommandOutcomes::tell(const CommandOutcome& outcome, const OutcomeHandler& caller) const {
    Broadcast<CommandOutcome>::tell(outcome);
    if (caller) {
        caller(outcome);
    }
}

}  // namespace orvanta

/*
 * Turns the result of a console command into a CommandOutcome and passes it on. A command stopped
 * before sending gets its text from the reasons given, while a sent one is sorted unit by unit
 * from its replies, and a single refusal is enough to replace the acknowledgement with a refusal
 * text. Telling an outcome reaches the broadcast's listeners first and then the caller.
 */
#include "console/command_outcome.h"

#include <algorithm>
#include <utility>

#include "console/command_units.h"

namespace orvanta {

// `sent` keeps its default of false. With no refusals the text is just "<command> refused",
// without a colon.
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

// The units that refused, gathered by error in the order they came, and those that took it.
struct Refusals {
    std::vector<std::pair<std::int16_t, std::vector<int>>> byError;
    std::vector<int> taken;
};

// Relies on `outcome.refusedBy` being filled already. Answers 2 (error 5), 1 (error 0) and 3
// (error 5) give one group, 5 with units 2 and 3, and `taken` holding 1.
Refusals SortedAnswers(const CommandOutcome& outcome, const UnitsAnswered& answered) {
    Refusals refusals;
    for (const UnitsAnswered::Answer& answer : answered.answers()) {
        if (std::find(outcome.refusedBy.begin(), outcome.refusedBy.end(), answer.unit) ==
            outcome.refusedBy.end()) {
            // A unit that gave no answer goes in neither list; acknowledgement() names it in
            // RefusalText.
            if (answer.reply.answered()) {
                refusals.taken.push_back(answer.unit);
            }
            continue;
        }
        const std::int16_t error = answer.reply.errorCode();
        auto group = std::find_if(refusals.byError.begin(), refusals.byError.end(),
                                  [&](const auto& entry) { return entry.first == error; });
        if (group == refusals.byError.end()) {
            // Inserting may reallocate the vector, so the iterator is taken anew from insert().
            group = refusals.byError.insert(group, {error, {}});
        }
        group->second.push_back(answer.unit);
    }
    return refusals;
}

// "Shoot All refused by Tarlo 2, 3 - Illegal run state; taken by Tarlo 1", with the units not
// reached and those that did not answer in time after it: a refusal never reads as sent.
std::string RefusalText(const CommandOutcome& outcome, const UnitsAnswered& answered) {
    const Refusals refusals = SortedAnswers(outcome, answered);
    std::string text = outcome.command + " refused by ";
    for (std::size_t i = 0; i < refusals.byError.size(); ++i) {
        text += (i == 0 ? "" : "; ") + UnitListText(refusals.byError[i].second) + " - " +
                UnitErrorName(refusals.byError[i].first);
    }
    if (!refusals.taken.empty()) {
        text += "; taken by " + UnitListText(refusals.taken);
    }
    return answered.acknowledgement(text);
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
    // Comes last, since RefusalText reads `command` and `refusedBy` from the outcome.
    outcome.text = outcome.refusedBy.empty() ? answered.acknowledgement(acknowledgement)
                                             : RefusalText(outcome, answered);
    return outcome;
}

void CommandOutcomes::tell(const CommandOutcome& outcome, const OutcomeHandler& caller) const {
    // The qualified name picks the base's tell(); unqualified, this would call itself without end.
    Broadcast<CommandOutcome>::tell(outcome);
    if (caller) {
        caller(outcome);
    }
}

}  // namespace orvanta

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
    for (const UnitsAnswered::Answer& answer : answered.answers()) {
        outcome.units.push_back(answer.unit);
        if (answer.reply.answered() && answer.reply.errorCode() != 0) {
            outcome.refusedBy.push_back(answer.unit);
        }
    }
    return outcome;
}

CommandOutcomes::Subscription::Subscription(Subscription&& other) noexcept
    : outcomes_(std::exchange(other.outcomes_, nullptr)), id_(other.id_) {}

CommandOutcomes::Subscription& CommandOutcomes::Subscription::operator=(
    Subscription&& other) noexcept {
    if (this != &other) {
        if (outcomes_) {
            outcomes_->listeners_.erase(id_);
        }
        outcomes_ = std::exchange(other.outcomes_, nullptr);
        id_ = other.id_;
    }
    return *this;
}

CommandOutcomes::Subscription::~Subscription() {
    if (outcomes_) {
        outcomes_->listeners_.erase(id_);
    }
}

CommandOutcomes::Subscription CommandOutcomes::listen(Listener listener) {
    const std::uint64_t id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return Subscription(*this, id);
}

void CommandOutcomes::tell(const CommandOutcome& outcome, const OutcomeHandler& caller) const {
    // Copied first: a listener may stop listening, or another start, while it is told.
    const std::map<std::uint64_t, Listener> listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        listener(outcome);
    }
    if (caller) {
        caller(outcome);
    }
}

}  // namespace orvanta

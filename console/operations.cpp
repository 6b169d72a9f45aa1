/*
 * Each owner enters its own address in the context's list while it lives, so a walk over that list
 * stops or queries them all, in order of construction.
 */
#include "console/operations.h"

#include <algorithm>

namespace orvanta {

Operations::Operations(ConsoleContext& context, std::function<void()> stopTimers)
    : context_(context), stopTimers_(std::move(stopTimers)) {
    context_.operationOwners.push_back(this);
}

Operations::~Operations() {
    running_.CancelAll();
    std::erase(context_.operationOwners, this);
}

void Operations::Describe(std::string name, std::function<bool()> timersRunning) {
    name_ = std::move(name);
    timersRunning_ = std::move(timersRunning);
}

bool Operations::underWay() const {
    // An owner that gave no timer check counts by its operations alone.
    return !idle() || (timersRunning_ && timersRunning_());
}

bool Operations::Stop() {
    // Read first, since stopping the timers and cancelling can both turn the answer to false.
    const bool wasUnderWay = underWay();
    if (stopTimers_) {
        stopTimers_();
    }
    running_.CancelAll();
    return wasUnderWay;
}

std::vector<std::string> StopEveryOperation(ConsoleContext& context) {
    std::vector<std::string> ended;
    for (Operations* owner : context.operationOwners) {
        // Stop() comes before the name check, so an unnamed owner is stopped too and merely goes
        // unlisted.
        if (owner->Stop() && !owner->name().empty()) {
            ended.push_back(owner->name());
        }
    }
    return ended;
}

bool AnyOperationUnderWay(const ConsoleContext& context) {
    return std::any_of(context.operationOwners.begin(), context.operationOwners.end(),
                       [](const Operations* owner) { return owner->underWay(); });
}

}  // namespace orvanta

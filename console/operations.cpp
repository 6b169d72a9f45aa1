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

void Operations::Stop() {
    if (stopTimers_) {
        stopTimers_();
    }
    running_.CancelAll();
}

void StopEveryOperation(ConsoleContext& context) {
    for (Operations* owner : context.operationOwners) {
        owner->Stop();
    }
}

}  // namespace orvanta

#pragma once

#include <functional>

#include "base/task.h"
#include "base/task_scope.h"
#include "console/console_context.h"

namespace orvanta {

// What one part of the console (a page, the unit supervisor) runs against the units: the
// all-unit loops, the steps of the step run and of the sync, the follow passes and jog rounds.
// Every stop ends them all at once, wherever they wait, and stops the timers that would start
// more (`stopTimers`).
class Operations {
public:
    explicit Operations(ConsoleContext& context, std::function<void()> stopTimers = {});
    Operations(const Operations&) = delete;
    Operations& operator=(const Operations&) = delete;
    ~Operations();

    void Spawn(Task<void> operation) { running_.Spawn(std::move(operation)); }
    // Ends every operation and stops the timers; from the window's event handlers only.
    void Stop();
    bool idle() const { return running_.empty(); }

private:
    ConsoleContext& context_;
    std::function<void()> stopTimers_;
    TaskScope running_;
};

// Every owner's operations and timers stop: nothing but the stop goes out any more.
void StopEveryOperation(ConsoleContext& context);

}  // namespace orvanta

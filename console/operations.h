#pragma once

#include <functional>
#include <string>
#include <vector>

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

    // How a stop names what it ended ("the step run"), and whether the owner's timers were
    // driving the units besides any operation still waiting.
    void Describe(std::string name, std::function<bool()> timersRunning = {});

    void Spawn(Task<void> operation) { running_.Spawn(std::move(operation)); }
    // A newer press: whatever this owner still runs ends before `start` starts the new
    // operation, so nothing of the older press can overwrite what the newer one sets. The
    // timers are left as they are.
    template <typename Start>
    void Supersede(Start start) {
        running_.CancelAll();
        running_.Spawn(start());
    }
    // Ends whatever this owner still runs, leaving the timers as they are.
    void EndRunning() { running_.CancelAll(); }
    // Ends every operation and stops the timers; from the window's event handlers only. True
    // when anything was under way.
    bool Stop();
    bool idle() const { return running_.empty(); }
    // An operation waits, or the owner's timers drive the units: a stop would end something.
    bool underWay() const;
    const std::string& name() const { return name_; }

private:
    ConsoleContext& context_;
    std::function<void()> stopTimers_;
    std::string name_;
    std::function<bool()> timersRunning_;
    TaskScope running_;
};

// Every owner's operations and timers stop: nothing but the stop goes out any more. Gives the
// names of what was under way.
std::vector<std::string> StopEveryOperation(ConsoleContext& context);
// Whether a stop of everything would end anything now.
bool AnyOperationUnderWay(const ConsoleContext& context);

}  // namespace orvanta

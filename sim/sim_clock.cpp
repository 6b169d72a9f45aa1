/*
 * Supplies simulator time from the system's monotonic clock or from a counter moved by hand, whose
 * one mutex guards the time, the watchers and the next id.
 */
#include "sim/sim_clock.h"

namespace orvanta::sim {

SimTime SteadyClock::now() const {
    return std::chrono::duration_cast<SimTime>(std::chrono::steady_clock::now().time_since_epoch());
}

SimTime ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

SimClock::WatcherId ManualClock::addWatcher(std::function<void()> onAdvance) {
    std::lock_guard lock(mutex_);
    const WatcherId id = nextWatcher_++;
    watchers_.emplace(id, std::move(onAdvance));
    return id;
}

void ManualClock::removeWatcher(WatcherId id) {
    std::lock_guard lock(mutex_);
    watchers_.erase(id);
}

void ManualClock::advance(SimDuration step) {
    // Watchers run under the lock so that removeWatcher() can promise they are done.
    std::lock_guard lock(mutex_);
    // The time moves before the watchers run. They must not call this clock, as its mutex is
    // already held and not recursive.
    now_ += step;
    for (const auto& [id, onAdvance] : watchers_) {
        onAdvance();
    }
}

}  // namespace orvanta::sim

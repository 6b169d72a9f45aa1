#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>

namespace orvanta::sim {

// Time as the simulator sees it: a duration since the clock's own epoch.
using SimTime = std::chrono::nanoseconds;
using SimDuration = std::chrono::nanoseconds;

// Where the simulator takes its time from. Units advance lazily from it, and delayed replies
// fall due by it, so a test that steps a manual clock sees exactly what real time would show.
class SimClock {
public:
    using WatcherId = int;

    virtual ~SimClock() = default;
    virtual SimTime now() const = 0;
    // False for a clock that only moves when told to; such a clock calls its watchers after
    // every step, so a server waiting for a reply to fall due can look again.
    virtual bool runsByItself() const = 0;
    virtual WatcherId addWatcher(std::function<void()> onAdvance) = 0;
    virtual void removeWatcher(WatcherId id) = 0;
};

// The wall clock the executable runs on.
class SteadyClock final : public SimClock {
public:
    SimTime now() const override;
    bool runsByItself() const override { return true; }
    WatcherId addWatcher(std::function<void()>) override { return 0; }
    void removeWatcher(WatcherId) override {}
};

// A clock that tests step by hand, from any thread.
class ManualClock final : public SimClock {
public:
    SimTime now() const override;
    bool runsByItself() const override { return false; }
    WatcherId addWatcher(std::function<void()> onAdvance) override;
    // Once this returns, the watcher is not running and will not be called again.
    void removeWatcher(WatcherId id) override;

    void advance(SimDuration step);

private:
    mutable std::mutex mutex_;
    SimTime now_{};
    WatcherId nextWatcher_ = 1;
    std::map<WatcherId, std::function<void()>> watchers_;
};

}  // namespace orvanta::sim

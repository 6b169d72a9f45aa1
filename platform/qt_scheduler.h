#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "base/scheduler.h"

class QTimer;

namespace orvanta::platform {

// The bounds and pauses of the console on Qt's event loop. Every request to a unit sets a reply
// bound and most cancel it again a few microseconds later, so one QTimer serves them all: it is
// set for the earliest callback due, a cancelled callback only leaves the queue, and the timer
// is set again only for a callback due before the one it waits for. A QTimer of its own for
// each bound would cost more than the exchange it guards.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;
    ~QtScheduler() override;

    Clock::time_point now() const override { return Clock::now(); }
    // The handle may outlive the scheduler; it then cancels nothing.
    TimerHandle callAfter(std::chrono::milliseconds delay, std::function<void()> fire) override;

private:
    struct Key {
        Clock::time_point at;
        std::uint64_t id;  // callbacks due at the same moment run in the order they were set
        bool operator<(const Key& other) const {
            return at != other.at ? at < other.at : id < other.id;
        }
    };
    using Queue = std::map<Key, std::function<void()>>;

    void fireDue();
    void setTimerFor(Clock::time_point at);

    std::shared_ptr<Queue> due_;
    std::uint64_t nextId_ = 1;
    std::unique_ptr<QTimer> timer_;
    // When the timer fires, while it is active.
    Clock::time_point timerFiresAt_;
};

}  // namespace orvanta::platform

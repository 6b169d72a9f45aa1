#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include "base/completion.h"
#include "base/task.h"

namespace orvanta {

// A one-shot timer that is cancelled when its handle goes: no callback ever runs after that.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    TimerHandle(TimerHandle&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    TimerHandle& operator=(TimerHandle&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;
    ~TimerHandle() { cancel(); }

    void cancel() {
        if (cancel_) {
            std::exchange(cancel_, {})();
        }
    }
    bool armed() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// The time of the console's bounds and pauses: reply and connect bounds, reconnect pauses. The
// program uses the event loop's timers; tests step a clock of their own, never sleep.
class Scheduler {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~Scheduler() = default;
    virtual Clock::time_point now() const = 0;
    // Runs `fire` once, `delay` from now, unless the handle is dropped first.
    [[nodiscard]] virtual TimerHandle callAfter(std::chrono::milliseconds delay,
                                                std::function<void()> fire) = 0;
};

// Waits until `elapsed` is given by `timer`, which the frame holds: ending the wait cancels it.
inline Task<void> AwaitTimer(Completion<bool> elapsed, [[maybe_unused]] TimerHandle timer) {
    co_await elapsed;
}

// Waits `delay` on `scheduler`.
inline Task<void> Delay(Scheduler& scheduler, std::chrono::milliseconds delay) {
    Completion<bool> elapsed;
    TimerHandle timer = scheduler.callAfter(delay, [done = elapsed.resolver()] { done(true); });
    return AwaitTimer(std::move(elapsed), std::move(timer));
}

}  // namespace orvanta

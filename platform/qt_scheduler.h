#pragma once

#include "base/scheduler.h"

namespace orvanta::platform {

// The bounds and pauses of the console on Qt's event loop: each one-shot timer is a QTimer.
class QtScheduler final : public Scheduler {
public:
    Clock::time_point now() const override { return Clock::now(); }
    TimerHandle callAfter(std::chrono::milliseconds delay, std::function<void()> fire) override;
};

}  // namespace orvanta::platform

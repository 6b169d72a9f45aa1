#pragma once

#include <map>

#include "base/timer_service.h"

namespace orvanta::test_support {

// Timers that never fire by themselves: a test calls the owner's onTimer(id).
class ManualTimerService : public TimerService {
public:
    void start(int timerId, int periodMs) override {
        running[timerId] = periodMs;
        ++starts[timerId];
    }
    void stop(int timerId) override { running.erase(timerId); }
    bool isRunning(int timerId) const override { return running.count(timerId) != 0; }
    int periodOf(int timerId) const {
        auto found = running.find(timerId);
        return found == running.end() ? 0 : found->second;
    }

    std::map<int, int> running;  // id -> period in ms
    std::map<int, int> starts;   // id -> how often it was (re)started
};

}  // namespace orvanta::test_support

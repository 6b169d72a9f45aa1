#pragma once

namespace orvanta {

// One window's timers by id. Starting a running timer restarts it. Expiries are delivered
// by the owner to its onTimer(id); tests call onTimer themselves instead of waiting.
class TimerService {
public:
    virtual ~TimerService() = default;
    virtual void start(int timerId, int periodMs) = 0;
    virtual void stop(int timerId) = 0;
    virtual bool isRunning(int timerId) const = 0;
};

}  // namespace orvanta

#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>

#include "base/timer_service.h"

namespace orvanta::ui {

// One window's timers on Qt's event loop; each expiry calls the owner's onTimer(id). Like
// any timer here they also fire inside a modal box's nested loop.
class QtTimerService : public QObject, public TimerService {
public:
    explicit QtTimerService(std::function<void(int)> onTimer) : onTimer_(std::move(onTimer)) {}

    void start(int timerId, int periodMs) override;
    void stop(int timerId) override;
    bool isRunning(int timerId) const override { return qtIds_.count(timerId) != 0; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    std::function<void(int)> onTimer_;
    std::map<int, int> qtIds_;  // our id -> Qt's id
};

// Makes the TimerService of one window, given the window's onTimer. The console uses Qt
// timers; widget tests hand in timers they drive themselves.
using TimerFactory = std::function<std::unique_ptr<TimerService>(std::function<void(int)>)>;
TimerFactory QtTimers();

}  // namespace orvanta::ui

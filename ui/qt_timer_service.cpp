/*
 * Runs timers under the owner's own ids, keeping a map to Qt's ids that timerEvent searches in
 * reverse at each expiry.
 */
#include "ui/qt_timer_service.h"

#include <QTimerEvent>

namespace orvanta::ui {

void QtTimerService::start(int timerId, int periodMs) {
    // Otherwise a restarted id would lose track of its earlier Qt timer, which would keep firing.
    stop(timerId);
    qtIds_[timerId] = startTimer(periodMs, Qt::PreciseTimer);
}

void QtTimerService::stop(int timerId) {
    auto found = qtIds_.find(timerId);
    if (found != qtIds_.end()) {
        killTimer(found->second);
        qtIds_.erase(found);
    }
}

void QtTimerService::timerEvent(QTimerEvent* event) {
    for (const auto& [ourId, qtId] : qtIds_) {
        if (qtId == event->timerId()) {
            onTimer_(ourId);
            // The callback may have changed the map, so the loop must not go on.
            return;
        }
    }
}

TimerFactory QtTimers() {
    return [](std::function<void(int)> onTimer) -> std::unique_ptr<TimerService> {
        return std::make_unique<QtTimerService>(std::move(onTimer));
    };
}

}  // namespace orvanta::ui

#include "platform/qt_scheduler.h"

#include <QPointer>
#include <QTimer>

namespace orvanta::platform {

TimerHandle QtScheduler::callAfter(std::chrono::milliseconds delay, std::function<void()> fire) {
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, std::move(fire));
    timer->start(delay);
    // Deleted later, not at once: the handle may go while the timer's own callback runs.
    return TimerHandle([guarded = QPointer<QTimer>(timer)] {
        if (guarded) {
            guarded->stop();
            guarded->deleteLater();
        }
    });
}

}  // namespace orvanta::platform

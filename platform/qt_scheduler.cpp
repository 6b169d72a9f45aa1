#include "platform/qt_scheduler.h"

#include <QTimer>
#include <algorithm>

namespace orvanta::platform {

QtScheduler::QtScheduler() : due_(std::make_shared<Queue>()), timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { fireDue(); });
}

QtScheduler::~QtScheduler() = default;

TimerHandle QtScheduler::callAfter(std::chrono::milliseconds delay, std::function<void()> fire) {
    const Key key{Clock::now() + delay, nextId_++};
    due_->emplace(key, std::move(fire));
    if (!timer_->isActive() || key.at < timerFiresAt_) {
        setTimerFor(key.at);
    }
    return TimerHandle([queue = std::weak_ptr<Queue>(due_), key] {
        if (const std::shared_ptr<Queue> due = queue.lock()) {
            due->erase(key);
        }
    });
}

void QtScheduler::fireDue() {
    const Clock::time_point now = Clock::now();
    // Taken out before it runs: the callback may drop its own handle, or set further callbacks.
    while (!due_->empty() && due_->begin()->first.at <= now) {
        const std::function<void()> fire = std::move(due_->extract(due_->begin()).mapped());
        fire();
    }
    if (!due_->empty()) {
        setTimerFor(due_->begin()->first.at);
    }
}

// Qt's timers count in whole milliseconds: rounded up, so that nothing fires early.
void QtScheduler::setTimerFor(Clock::time_point at) {
    const Clock::time_point now = Clock::now();
    const auto wait = std::max(std::chrono::ceil<std::chrono::milliseconds>(at - now),
                               std::chrono::milliseconds(0));
    timerFiresAt_ = now + wait;
    timer_->start(wait);
}

}  // namespace orvanta::platform

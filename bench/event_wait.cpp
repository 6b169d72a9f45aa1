/*
 * Alternates between testing a condition and sleeping in Qt's event loop, with a repeating timer
 * supplying the events that end a sleep.
 */
#include "bench/event_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace orvanta::bench {

namespace {

constexpr std::chrono::milliseconds kRecheckPeriod{10};

}  // namespace

EventWait::EventWait() {
    QObject::connect(&recheck_, &QTimer::timeout, [this] {
        // During a wait the tick does nothing itself: its arrival is enough to make processEvents
        // return.
        if (!waiting_) {
            recheck_.stop();
        }
    });
}

bool EventWait::until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const QDeadlineTimer deadline(bound);
    waiting_ = true;
    if (!recheck_.isActive()) {
        recheck_.start(kRecheckPeriod);
    }
    // Tested before any sleep, so a condition that already holds succeeds even with a zero bound.
    bool met = done();
    while (!met && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        met = done();
    }
    waiting_ = false;
    return met;
}

void EventWait::lasting(std::chrono::milliseconds span) {
    until([] { return false; }, span);
}

}  // namespace orvanta::bench

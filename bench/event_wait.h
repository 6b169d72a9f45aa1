#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

#include "tests/support/event_loop.h"

namespace orvanta::bench {

// Waits in Qt's event loop the way the application's own loop waits: asleep until an event
// comes. (test_support::RunEventsUntil asks for events again and again without sleeping, which a
// test may afford; a benchmark may not, since the spinning takes the CPU from the peers it waits
// for.) Made once a QCoreApplication exists, and kept: its one timer wakes a wait every 10 ms,
// to look at the bound and at what is waited for, which another thread may bring about. The
// timer outlives a wait by one period, so that waits in a row share it, and then stops: between
// waits the program's own timers are the only ones.
class EventWait {
public:
    EventWait();
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;

    // Lets Qt deliver events until `done` holds; false when `bound` passed first.
    bool until(const std::function<bool()>& done,
               std::chrono::milliseconds bound = test_support::kEventLoopBound);
    // Lets Qt deliver events for `span`, whatever happens meanwhile.
    void lasting(std::chrono::milliseconds span);

private:
    QTimer recheck_;
    bool waiting_ = false;
};

}  // namespace orvanta::bench

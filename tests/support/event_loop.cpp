/*
 * Pumps Qt's event loop in short turns until a condition holds or the bound has passed.
 */
#include "tests/support/event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace orvanta::test_support {

bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The condition is tested before the deadline, so one already met succeeds even with a bound
    // of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

}  // namespace orvanta::test_support

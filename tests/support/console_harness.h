#pragma once

#include <chrono>

#include "console/console_context.h"
#include "console/unit_supervisor.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/manual_timer_service.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/recording_unit_strip_view.h"

namespace orvanta::test_support {

// The console's shared state and its unit supervisor over a network of the test's choice: texts
// and the per-unit strip are recorded, the supervisor's timers fire only when the test calls
// supervisor.onTimer, and the bounds only when it advances the clock.
struct ConsoleHarness {
    explicit ConsoleHarness(UnitNetwork& network)
        : context(network, clock, reporter, [this] { return wallTime; }) {}
    // The context and the supervisor hold references into the harness.
    ConsoleHarness(const ConsoleHarness&) = delete;
    ConsoleHarness& operator=(const ConsoleHarness&) = delete;

    RecordingReporter reporter;
    ManualScheduler clock;
    // The time of day the log stamps its lines with.
    std::chrono::system_clock::time_point wallTime{std::chrono::hours(10)};
    ConsoleContext context;
    ManualTimerService mainTimers;
    RecordingUnitStripView stripView;
    UnitSupervisor supervisor{context, stripView, mainTimers};
};

}  // namespace orvanta::test_support

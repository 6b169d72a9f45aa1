#pragma once

#include "console/console_context.h"
#include "console/unit_supervisor.h"
#include "tests/support/manual_timer_service.h"
#include "tests/support/recording_unit_strip_view.h"
#include "tests/support/recording_reporter.h"

namespace orvanta::testing {

// The console's shared state and its main window's logic over a socket layer of the test's
// choice: texts and the per-unit strip are recorded, and the main window's timers fire only
// when the test calls window.onTimer.
struct ConsoleRig {
    explicit ConsoleRig(SocketLayer& sockets) : context(sockets, reporter) {}
    // The context and the window hold references into the rig.
    ConsoleRig(const ConsoleRig&) = delete;
    ConsoleRig& operator=(const ConsoleRig&) = delete;

    RecordingReporter reporter;
    ConsoleContext context;
    ManualTimerService mainTimers;
    RecordingUnitStripView windowView;
    UnitSupervisor window{context, windowView, mainTimers};
};

}  // namespace orvanta::testing

#pragma once

#include <QApplication>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "bench/event_wait.h"
#include "console/console_context.h"
#include "platform/qt_save_file.h"
#include "platform/qt_scheduler.h"
#include "platform/qt_unit_network.h"
#include "ui/orvanta_dialog.h"
#include "ui/qt_reporter.h"

namespace orvanta::bench {

// The console as the application builds it, in this process: the main window with its Qt
// timers, on QtNetwork and Qt's scheduler, its unit settings read as at start-up. A
// QApplication must exist. Nobody is there to close a message box: its text goes to standard
// error and the box counts as closed at once.
class ConsoleWindow {
public:
    ConsoleWindow();
    ConsoleWindow(const ConsoleWindow&) = delete;
    ConsoleWindow& operator=(const ConsoleWindow&) = delete;

    ui::COrvantaDlg& window() { return window_; }
    ConsoleContext& context() { return context_; }
    const ConsoleContext& context() const { return context_; }
    UnitSupervisor& supervisor() { return window_.supervisor(); }
    EventWait& events() { return events_; }

    // As the operator would: the unit's address and port typed in, then its Open button.
    void open(int unit, std::uint32_t address, std::uint16_t port);
    // Opens units 0..count-1 against a peer on this machine's `port`, one after the other, each
    // once the one before has answered its version check: unit i of the console is the
    // simulator's unit i. False, said on standard error, when a unit did not open.
    bool openInTurn(int count, std::uint16_t port);
    // Opens unit i against a peer on this machine's `ports[i]`, one after the other in the same
    // way.
    bool openInTurn(const std::array<std::uint16_t, kUnitCount>& ports);
    // The stop key, Esc, pressed and released on the window.
    void pressStopKey();

    // Told of each message box once its text has gone to standard error.
    std::function<void(const BoxMessage& box)> onBox;

private:
    // Opens the unit and waits until it has answered its version check.
    bool openAndAwait(int unit, std::uint16_t port);

    platform::QtUnitNetwork network_;
    platform::QtScheduler scheduler_;
    ui::QtReporter reporter_;
    QtSaveFileCalls files_;
    ConsoleContext context_;
    ui::COrvantaDlg window_;
    EventWait events_;
};

// The application of a benchmark that shows the window: it draws into memory on Qt's
// offscreen platform (no display is needed or used) and takes nothing from the command line.
class OffscreenApplication {
public:
    explicit OffscreenApplication(char** argv);

private:
    int argc_ = 1;
    QApplication application_;
};

// The benchmark's one argument, a count of at least 1 (rounds, passes), or `fallback` without it.
int CountArgument(int argc, char** argv, int fallback);

}  // namespace orvanta::bench

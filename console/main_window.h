#pragma once

#include <functional>
#include <string_view>

#include "console/console_context.h"
#include "console/timer_service.h"

namespace orvanta {

inline constexpr int kStatusPollTimerId = 1001;
inline constexpr int kStatusPollPeriodMs = 500;
inline constexpr std::int16_t kSpeedKeyStep = 10;

// What the main window's logic shows in its per-unit strip.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;
    virtual void setConnectButtonText(int unit, std::string_view text) = 0;
    virtual void setStatusButtonText(int unit, std::string_view text) = 0;
    virtual void setFrameCountText(int unit, std::string_view text) = 0;
};

// The main window without its widgets: the status poll, the stop and speed keys, connecting
// and disconnecting units, and the jog repeat.
class MainWindow {
public:
    MainWindow(ConsoleContext& context, MainWindowView& view, TimerService& timers);

    // Shows "Not Connected" and starts the status poll.
    void Initialise();
    void onTimer(int timerId);

    // Set by the Step page: ends a stepping run before the stop keys stop the units.
    void SetStepCanceller(std::function<void()> cancelStepping);

    void StatusPoll();
    void MarkUnitConnected(int unit, std::string_view text);
    void SetConnectButtonText(int unit, std::string_view text);
    void DisconnectUnit(int unit);
    // The stop keys and the middle mouse button.
    void StopEverything();
    // The plus (+1) and minus (-1) keys.
    void StepSpeed(int direction);

    TimerService& timers() { return timers_; }
    ConsoleContext& context() { return context_; }

private:
    void pollUnit(int unit);

    ConsoleContext& context_;
    MainWindowView& view_;
    TimerService& timers_;
    std::function<void()> cancelStepping_;
    bool polling_ = false;
};

}  // namespace orvanta

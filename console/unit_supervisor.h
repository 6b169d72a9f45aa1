#pragma once

#include <functional>
#include <string_view>

#include "console/console_context.h"
#include "base/timer_service.h"
#include "unitlink/open_unit.h"

namespace orvanta {

inline constexpr int kStatusPollTimerId = 1001;
inline constexpr int kStatusPollPeriodMs = 500;
inline constexpr std::int16_t kSpeedKeyStep = 10;

// What the main window's logic shows in its per-unit strip.
class UnitStripView {
public:
    virtual ~UnitStripView() = default;
    virtual void setConnectButtonText(int unit, std::string_view text) = 0;
    virtual void setStatusButtonText(int unit, std::string_view text) = 0;
    virtual void setFrameCountText(int unit, std::string_view text) = 0;
    // What the unit is doing, for the status button's colour; its text says the same.
    virtual void setStatusLook(int unit, UnitLook look) = 0;
    // A unit that is not live (lost, disconnected) keeps its last texts, drawn as stale, until
    // it reports again.
    virtual void setUnitLive(int unit, bool live) = 0;
};

// Watches and commands the units as a whole, behind the main window's strip: the status poll,
// the stop and speed keys, the connection marks, disconnecting, and the jog repeat.
class UnitSupervisor : public ConnectionMarks {
public:
    UnitSupervisor(ConsoleContext& context, UnitStripView& view, TimerService& timers);

    // Shows "Not Connected" and starts the status poll.
    void Initialise();
    void onTimer(int timerId);

    // Set by the Step page: ends a stepping run before the stop keys stop the units.
    void SetStepCanceller(std::function<void()> cancelStepping);

    void StatusPoll();
    void MarkUnitConnected(int unit, std::string_view text) override;
    void SetConnectButtonText(int unit, std::string_view text) override;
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
    UnitStripView& view_;
    TimerService& timers_;
    std::function<void()> cancelStepping_;
    bool polling_ = false;
};

}  // namespace orvanta

#pragma once

#include <array>
#include <string_view>

#include "base/task.h"
#include "base/task_scope.h"
#include "base/timer_service.h"
#include "console/console_context.h"
#include "console/operations.h"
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
    UnitSupervisor(const UnitSupervisor&) = delete;
    UnitSupervisor& operator=(const UnitSupervisor&) = delete;
    ~UnitSupervisor() override;

    // Shows "Not Connected" and starts the status poll.
    void Initialise();
    void onTimer(int timerId);

    // Set by the Step page: what the stop keys do to a stepping run besides stopping it.
    void SetStepCanceller(std::function<void()> cancelStepping);

    // Asks every reachable unit for its state and frame, all at once; a unit whose previous
    // poll has not finished is passed over this time.
    void StatusPoll();
    // Opens the unit's connection (see OpenUnit); an Open or a disconnect of the unit ends an
    // Open still under way.
    void Open(int unit, const UnitDestination& destination);
    void MarkUnitConnected(int unit, std::string_view text) override;
    void SetConnectButtonText(int unit, std::string_view text) override;
    void DisconnectUnit(int unit);
    // The stop keys and the middle mouse button: ends the stepping run's continuous mode, then
    // stops everything.
    void StopKeyPressed();
    // Every stop: ends every operation under way and writes Stop to every connected unit at
    // once, without waiting for any reply.
    void StopEverything();
    // Writes Stop to every connected unit at once and ends nothing: for an operation that stops
    // the units from inside itself.
    void StopEveryUnit();
    // The plus (+1) and minus (-1) keys.
    void StepSpeed(int direction);

    TimerService& timers() { return timers_; }
    ConsoleContext& context() { return context_; }

private:
    Task<void> pollUnit(int unit);
    void showPolledState(int unit, const CommandFrame& status);
    void showPolledFrame(int unit, const CommandFrame& frame);
    void linkLost(int unit);
    Task<void> jogRound();

    ConsoleContext& context_;
    UnitStripView& view_;
    TimerService& timers_;
    std::function<void()> cancelStepping_;
    std::array<bool, kUnitCount> polling_{};
    bool jogRoundUnderWay_ = false;
    // Last, so that the tasks go before the flags they clear.
    Operations operations_;
    TaskScope polls_;
    std::array<TaskScope, kUnitCount> opens_;
};

}  // namespace orvanta

#pragma once

#include <array>
#include <chrono>
#include <optional>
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
    // How the unit's link fares ("link 3 ms, 0 late replies"), for its status button's hover
    // text and accessible description.
    virtual void setLinkHealth(int unit, std::string_view text) = 0;
};

// Between reconnection attempts the console waits 1 s, then twice as long each time, up to this.
inline constexpr std::chrono::seconds kLongestReconnectPause{30};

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
    // Open or a reconnection still under way.
    void Open(int unit, const UnitDestination& destination);
    // Whether a unit whose link is lost is reopened in the background (on unless the settings
    // turn it off).
    void SetAutoReconnect(bool on) { autoReconnect_ = on; }
    void MarkUnitConnected(int unit, std::string_view text) override;
    void SetConnectButtonText(int unit, std::string_view text) override;
    void DisconnectUnit(int unit);
    // The stop keys and the middle mouse button (named in the log as `pressed`): ends the
    // stepping run's continuous mode, then stops everything.
    void StopKeyPressed(std::string_view pressed);
    // Every stop (`pressed` names the key or button in the log): ends every operation under way
    // and writes Stop to every connected unit at once, without waiting for any reply. A unit
    // whose link is down gets its Stop first thing when it is reached again.
    void StopEverything(std::string_view pressed = "Stop");
    // Writes Stop to every connected unit at once and ends nothing (`why` names it in the log):
    // for an operation that stops the units from inside itself.
    void StopEveryUnit(std::string_view why);
    // The plus (+1) and minus (-1) keys.
    void StepSpeed(int direction);

    TimerService& timers() { return timers_; }
    ConsoleContext& context() { return context_; }

private:
    // What the supervisor keeps of each unit's connection.
    struct UnitWatch {
        // Where the last Open reached it: a reconnection goes there again.
        std::optional<UnitDestination> destination;
        // When a stop was pressed while the unit's link was down.
        std::optional<std::chrono::system_clock::time_point> stopWhileAway;
        bool polling = false;
        // A reconnection is under way: a loss meanwhile is its failed try, not a new start.
        bool reconnecting = false;
        bool linkSlow = false;
        std::chrono::milliseconds usualRoundTrip{0};
    };

    Task<void> pollUnit(int unit);
    void showPolledState(int unit, const CommandFrame& status);
    void showPolledFrame(int unit, const CommandFrame& frame);
    void watchLinkHealth(int unit);
    void linkLost(int unit, LinkLoss loss);
    Task<void> reconnect(int unit);
    Task<void> openByOperator(int unit, UnitDestination destination);
    OpenOptions openOptions(int unit, OpenKind kind);
    // Writes Stop to the unit now, or keeps it for the unit's return; false when kept.
    bool stopUnit(int unit);
    void stopUnitsAndLog(std::string_view why, const std::vector<std::string>& ended);
    Task<void> jogRound();

    ConsoleContext& context_;
    UnitStripView& view_;
    TimerService& timers_;
    std::function<void()> cancelStepping_;
    std::array<UnitWatch, kUnitCount> watches_{};
    bool autoReconnect_ = true;
    bool jogRoundUnderWay_ = false;
    // Last, so that the tasks go before the flags they clear. An Open and a reconnection of a
    // unit share its scope: either ends the other.
    Operations operations_;
    TaskScope polls_;
    std::array<TaskScope, kUnitCount> opens_;
};

}  // namespace orvanta

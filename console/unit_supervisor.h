#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/broadcast.h"
#include "base/task.h"
#include "base/task_scope.h"
#include "base/timer_service.h"
#include "console/console_context.h"
#include "console/operations.h"
#include "console/stop_path.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"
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
    // A unit that is not live (stale, connecting, lost, not answering, disconnected) keeps its
    // last texts, drawn as not current, until it reports again.
    virtual void setUnitLive(int unit, bool live) = 0;
    // How old what the strip shows of a unit that is not live is ("Stale 2.1 s"), from its
    // latest answer to a poll; empty while it is live or has never answered one.
    virtual void setStateAge(int unit, std::string_view age) = 0;
    // How the unit's link fares ("link 3 ms, 0 late replies"), for its status button's hover
    // text and accessible description.
    virtual void setLinkHealth(int unit, std::string_view text) = 0;
    // A stop the unit has not acknowledged ("Stop owed since 18:19:13 (Esc key)"), empty once
    // it owes none.
    virtual void setStopOwed(int unit, std::string_view text) = 0;
    // The unit is lost or not answering: its connect button wears the alarm face until it is
    // back, disconnected or opened again.
    virtual void setUnitAlarm(int unit, bool alarm) = 0;
    // The operator's name of the unit, shown beside its number; empty for none.
    virtual void setUnitName(int unit, std::string_view name) = 0;
    // Whether the unit is in the take: its switch, and a column drawn as out of it.
    virtual void setUnitInTake(int unit, bool inTake) = 0;
};

// The status poll's news, for whoever follows the units' states: the replies of a pass are in,
// or one showed a unit's new state or frame; the unit table holds what they brought.
struct UnitsPolled {};
using PollFeed = Broadcast<UnitsPolled>;

// Between reconnection attempts the console waits 1 s, then twice as long each time, up to this.
inline constexpr std::chrono::seconds kLongestReconnectPause{30};

// Watches and commands the units as a whole, behind the main window's strip: the status poll,
// the stops (through the stop path), the speed keys, opening, reconnecting and disconnecting
// units, and the jog repeat.
class UnitSupervisor : public ConnectionMarks, private OwedStopView {
public:
    UnitSupervisor(ConsoleContext& context, UnitStripView& view, TimerService& timers);
    UnitSupervisor(const UnitSupervisor&) = delete;
    UnitSupervisor& operator=(const UnitSupervisor&) = delete;
    ~UnitSupervisor() override;

    // Shows "Not Connected", each unit's name and place in the take, and starts the status poll.
    void Initialise();
    void onTimer(int timerId);

    // Set by the Step page: what the stop keys do to a stepping run besides stopping it.
    void SetStepCanceller(std::function<void()> cancelStepping);
    // For whoever follows the units' states (the machine-state bar, remote surfaces): `polled`
    // is told once every poll of a status poll pass has its replies in, or the reply bound has
    // passed since the pass began, and whenever a poll shows a unit in a new run state or at a
    // new frame.
    [[nodiscard]] PollFeed::Subscription listenToPolls(std::function<void()> polled);

    // Asks every reachable unit for its state and frame, all at once; a unit whose previous
    // poll has not finished is passed over this time.
    void StatusPoll();
    // Opens the unit's connection (see OpenUnit); an Open or a disconnect of the unit ends an
    // Open or a reconnection still under way. While it is opened, a stop counts the unit; once
    // the Open has failed, no stop does, though its box may still be open.
    void Open(int unit, const UnitDestination& destination);
    // Whether a unit whose link is lost is reopened in the background (on unless the settings
    // turn it off).
    void SetAutoReconnect(bool on) { autoReconnect_ = on; }
    void MarkUnitConnected(int unit, std::string_view text) override;
    void SetConnectButtonText(int unit, std::string_view text) override;
    // The operator takes the unit out of the console: its Open or reconnection ends, a stop it
    // owes is forgotten, and it is never commanded again until it is opened again.
    void DisconnectUnit(int unit);
    // The stop keys and the middle mouse button (named in the log as `pressed`): ends the
    // stepping run's continuous mode, then stops everything.
    StopPath::Outcome StopKeyPressed(std::string_view pressed);
    // Every stop of all units (`pressed` names it in the log); see StopPath.
    StopPath::Outcome StopEverything(std::string_view pressed = "Stop");
    // A stop of some units only (a per-unit Stop, a run that failed); see StopPath.
    StopPath::Outcome StopUnits(const std::vector<int>& units, std::string_view pressed);
    // The unit's "In take" switch: the All commands, the step run, Browse All and the sync's
    // followers command only the units in the take; every stop still reaches every unit.
    // Logged ("Tarlo 3 out of the take").
    void SetInTake(int unit, bool inTake);
    // The plus (+1) and minus (-1) keys: the speed sent is logged and kept as
    // context.speedSent.
    void StepSpeed(int direction);

    TimerService& timers() { return timers_; }
    ConsoleContext& context() { return context_; }
    bool reconnecting(int unit) const { return watches_[unit].reconnecting; }

private:
    // How far a unit's refusals of its polls have gone: none, one whose box was raised, or
    // refusals in a row, told as the unit's alarm.
    enum class PollRefusal { None, BoxRaised, Alarm };

    // What the supervisor keeps of each unit's connection.
    struct UnitWatch {
        // Where the last Open reached it: a reconnection goes there again.
        std::optional<UnitDestination> destination;
        bool polling = false;
        // A reconnection is under way: a loss meanwhile is its failed try, not a new start.
        bool reconnecting = false;
        // How the link of the reconnection's current try was lost, if it was.
        std::optional<LinkLoss> lossDuringTry;
        bool linkSlow = false;
        std::chrono::milliseconds usualRoundTrip{0};
        // Polls in a row whose status came after the reply bound.
        int latePolls = 0;
        PollRefusal pollRefusal = PollRefusal::None;
        // What the connect button shows while the unit is connected, and what it shows now.
        std::string connectedText;
        std::string buttonText;
        // The operator's last Open made no connection: its alarm stands until the unit is
        // connected or disconnected.
        bool openFailed = false;
    };

    Task<void> pollPass(std::vector<int> units);
    Task<void> pollUnitOfPass(int unit, std::function<void()> finished);
    Task<void> pollUnit(int unit);
    Task<UnitReply> pollRequest(int unit, const command::Request& request);
    void notePollRefused(int unit, const UnitReply& reply);
    void notePollAnswered(int unit);
    void showPolledState(int unit, const CommandFrame& status);
    void showPolledFrame(int unit, const UnitReply& frame);
    void noteAnswerInTime(int unit, const UnitReply& status);
    void showStateAge(int unit);
    void showLinkHealth(int unit);
    void watchLinkHealth(int unit);
    void linkLost(int unit, LinkLoss loss);
    // Tells the unit's event to every listener of context.unitEvents.
    void tellUnitEvent(int unit, UnitEvent::Kind kind, std::string text);
    Task<void> reconnect(int unit);
    Task<void> openByOperator(int unit, UnitDestination destination);
    OpenOptions openOptions(int unit, OpenKind kind);
    void showOwedStop(int unit, const std::optional<UnitOrders::OwedStop>& owed) override;
    void showStopForgotten(int unit, const std::string& text) override;
    Task<void> jogRound();

    ConsoleContext& context_;
    UnitStripView& view_;
    TimerService& timers_;
    std::function<void()> cancelStepping_;
    PollFeed polled_;
    std::array<UnitWatch, kUnitCount> watches_{};
    bool autoReconnect_ = true;
    bool jogRoundUnderWay_ = false;
    StopPath stopPath_;
    // Last, so that the tasks go before the flags they clear. An Open and a reconnection of a
    // unit share its scope: either ends the other.
    Operations operations_;
    TaskScope polls_;
    std::array<TaskScope, kUnitCount> opens_;
};

}  // namespace orvanta

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/task.h"
#include "base/task_scope.h"
#include "console/console_context.h"
#include "console/stop_runs.h"
#include "console/unit_orders.h"
#include "unitlink/api_exchange.h"

namespace orvanta {

// Where the console shows that a unit is owed a stop it has not acknowledged.
class OwedStopView {
public:
    virtual ~OwedStopView() = default;
    // `owed` is the stop the unit owes, or nothing once it has acknowledged every stop.
    virtual void showOwedStop(int unit, const std::optional<UnitOrders::OwedStop>& owed) = 0;
    // The unit was taken out of the console owing a stop it never acknowledged; `text` is the
    // log's line for it.
    virtual void showStopForgotten(int unit, const std::string& text) = 0;
};

// Every stop, whatever pressed it (the stop keys, the middle button, a Stop, STOP or Stop All
// button, a per-unit Stop, a run that failed, quitting, a signal, a remote surface), takes this
// path:
//
// 1. Press: each unit the stop addresses counts the stop (UnitOrders::stopPressed), so every
//    operation begun before it sends that unit nothing more (OrderTicket) and the unit is owed
//    a Stop.
// 2. Deliver: Stop is written at once to every addressed unit whose link is up, before anything
//    is awaited. A unit whose link is down, connecting or being opened keeps its stop. A unit
//    whose last Stop is still awaited, with no order written behind it, joins it instead, its
//    reply answering this press too, when that Stop was written for the same press, or when
//    another Stop is still awaited before it: so a unit has at most one Stop in flight and one
//    behind it, however fast stops are pressed.
// 3. End: for a stop of everything, every operation under way and every timer that drives
//    units stop (StopEveryOperation).
// 4. Acknowledge: the unit's reply to a Stop written after the press, or joined by it, clears
//    what it owes. A link that goes down first leaves the stop owed; it goes out first thing
//    after the version request of the unit's next link (UnitReopened), whether the operator
//    opened it again or the console reconnected it, also when that link was already being made
//    when the stop was pressed: logged as sent when it is written, and as acknowledged only when
//    its reply comes. Only the operator's disconnect of the unit forgets it (Forget), and says
//    so.
//
// Each stop is one CommandOutcome told to context.outcomes: what was pressed, what it ended,
// which units it was sent to and for which it is kept; and a line of the log, or a count in the
// line of its run (StopRuns). A press of the same stop again while each of its units still has
// a Stop in flight it joins (or still keeps it), nothing having started since, changes nothing
// anyone hears of: it is counted into its run, and told to nobody.
class StopPath {
public:
    StopPath(ConsoleContext& context, OwedStopView& view);
    StopPath(const StopPath&) = delete;
    StopPath& operator=(const StopPath&) = delete;
    ~StopPath();

    using Outcome = StopOutcome;
    // Stops every unit the console holds (connected or being opened) and ends everything under
    // way. `pressed` names the stop in the log.
    Outcome StopEverything(std::string_view pressed);
    // Stops the units of `units` that the console holds; operations go on with the others.
    // `refusedBy` names the unit whose refusal of a take's command stopped the take, if that is
    // why: its outcome then says so (CommandOutcome::stoppedTake).
    Outcome StopUnits(const std::vector<int>& units, std::string_view pressed,
                      std::optional<int> refusedBy = std::nullopt);
    // The unit's new link has just written its version request: a stop it owes goes out now.
    void UnitReopened(int unit);
    // The operator took the unit out of the console: what it owes is forgotten, and a stop it
    // owed is logged as forgotten.
    void Forget(int unit);

private:
    // The Stop written last to a unit, while its reply is awaited.
    struct StopInFlight {
        std::uint64_t serial;
        // Its number on the unit's link (UnitLink::lastRequestWritten).
        std::uint64_t request;
        // The unit's count of stops pressed that its reply answers.
        std::uint64_t answering;
        std::string pressed;
    };

    std::optional<Outcome> joinTold(std::string_view pressed, bool everything,
                                    const std::vector<int>& addressed);
    Outcome press(const std::vector<int>& units, std::string_view pressed);
    void count(const std::vector<int>& units, std::string_view pressed);
    // Whether a press of `pressed` may join the unit's Stop in flight (see 2. above).
    bool canJoin(int unit, std::string_view pressed) const;
    bool join(int unit, std::string_view pressed);
    // Shows the unit's owed stop, once until it is settled or forgotten.
    void showOwed(int unit);
    // Writes Stop to the unit now; false when its link is down and the stop is kept. The unit's
    // reply logs `acknowledged` when there is one.
    bool deliver(int unit, std::string_view pressed,
                 std::optional<std::string> acknowledged = std::nullopt);
    Task<void> awaitAcknowledgement(int unit, PendingExchange stop, std::uint64_t serial,
                                    std::uint64_t answering,
                                    std::optional<std::string> acknowledged);
    // The stop's line (or its count) in the log, and its outcome to whoever listens for outcomes.
    void tell(std::string_view pressed, const std::vector<int>& addressed, Outcome& outcome,
              bool everything, std::optional<int> refusedBy = std::nullopt);

    ConsoleContext& context_;
    OwedStopView& view_;
    StopRuns runs_;
    // The stop told last, the only one a press may join.
    std::string lastTold_;
    std::array<std::optional<StopInFlight>, kUnitCount> lastStop_;
    // Stops written to each unit whose replies are awaited.
    std::array<int, kUnitCount> stopsAwaited_{};
    // The unit shows an owed stop now: a press that keeps the stop again shows nothing new.
    std::array<bool, kUnitCount> owedShown_{};
    std::uint64_t nextSerial_ = 1;
    // Last, so that the acknowledgements awaited go before what they use.
    TaskScope acknowledgements_;
};

// What a stop tells of itself (`command` pressed, `text` its acknowledgement), with the units
// the stop reached and those that keep it: the stop path's outcome, and a stop button's own
// answer to its caller.
CommandOutcome StopCommandOutcome(std::string command, const StopPath::Outcome& stopped,
                                  std::string text);

}  // namespace orvanta

#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/operator_log.h"
#include "base/scheduler.h"
#include "console/command_outcome.h"
#include "console/console_context.h"
#include "console/take_readiness.h"
#include "console/unit_events.h"

namespace orvanta {

// What the machine-state bar above the pages shows, for an operator a step back from the
// screen: what moves and what runs, the last stop until the next motion command, the operator's
// messages of the last ten seconds, and the alarms (units lost, not answering, owing a stop or not
// opened, refused and half-done commands), each active or cleared and unacknowledged or
// acknowledged. The window draws it.
class MachineState {
public:
    using Clock = Scheduler::Clock;

    // A message stays this long on the bar, however many come after it.
    static constexpr std::chrono::seconds kMessageLifetime{10};
    // Alarms beyond this many, the oldest first, are dropped whatever their state (the log keeps
    // them).
    static constexpr std::size_t kMostAlarms = 100;

    // What the console itself runs besides the units' own motion, as the window knows it.
    struct Activity {
        // "Step run frame 12 of 50"; empty without an active run.
        std::string stepRun;
        // The master (an index) the browse sync brings the others onto, and whether it has
        // reached the following.
        std::optional<int> syncMaster;
        bool following = false;
        bool jogging = false;
        // What the controller or the keyboard jogs ("Pad: jog unit 3 Crane A, 40 %"); empty
        // while that is every unit in the take and no controller is attached.
        std::string jogTarget{};
        // "Cue 3 'Crane up' running, 2.1 s left"; empty without a cue loading, loaded or
        // running.
        std::string cue{};
    };

    // An alarm's two states: its condition stands or has cleared, and the operator has
    // acknowledged it or not. It goes once it is both cleared and acknowledged.
    struct Alarm {
        std::string text;
        // A unit's standing alarm (lost, not answering, stop owed, not opened): renewed, not
        // repeated.
        std::optional<int> unit;
        std::optional<UnitEvent::Kind> kind;
        // A unit's condition that still stands (the unit still lost); a command's refusal is
        // an event, cleared as it is raised. A cleared one says since when ("back at 18:20:01").
        bool active = false;
        bool acknowledged = false;
    };

    explicit MachineState(ConsoleContext& context);
    MachineState(const MachineState&) = delete;
    MachineState& operator=(const MachineState&) = delete;

    // Told whenever a stop, an outcome, a unit event or a message changed what the bar shows.
    void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

    // A jog held is motion too: it ends the stop's confirmation like a command sent.
    void setActivity(Activity activity);
    // What the main command of the page shown needs of the take; the summary tells how many
    // units in the take are ready for it.
    void setMainCommandNeed(TakeNeed need) { mainCommandNeed_ = need; }
    // "Moving 9/10 · In take 9/10 · Not polled yet: 9 · Stale: 4 · Shoot ready 9/10 · Step run
    // frame 12 of 50 · Following master 3 · Speed 20 %"; "In take" only while a connected unit is
    // out of the take.
    std::string summary() const;
    // Anything moving or running: a unit in motion, a step run, the sync or a jog.
    bool moving() const;
    // The units whose current state or frame says they move: a unit in browse mode whose frame
    // stands still does not, and a stale unit's last report says nothing of now.
    int unitsMoving() const;
    // The connected units polled before whose state is not current (UnitReportIsCurrent).
    std::vector<int> unitsStale() const;
    // The connected units whose state no poll has shown yet: neither moving nor still, as far as
    // the console knows.
    std::vector<int> unitsNotPolled() const;
    // "Stopped 18:19:13 (Esc): no answer yet: 4; not reached: 6; acknowledged by 1-3, 5, 7-10",
    // until the next motion command; empty before the first stop. A unit counts as acknowledged
    // only once it has answered the stop: a unit hung since before it stays "no answer yet".
    const std::string& stopConfirmation() const { return stopConfirmation_; }
    // The messages of the last kMessageLifetime, oldest first.
    std::vector<std::string> messages() const;
    // Newest last.
    const std::deque<Alarm>& alarms() const { return alarms_; }
    int unacknowledgedAlarms() const;
    // The operator has read them: every alarm is acknowledged, logged so; those cleared go, those
    // still active stay.
    void acknowledgeAlarms();

private:
    struct Message {
        Clock::time_point at;
        std::string text;
    };
    // The last stop: what was pressed when, and where it stands with each unit it addressed.
    struct LastStop {
        std::string pressed;
        std::vector<int> awaited;
        std::vector<int> notReached;
        std::vector<int> acknowledged;
    };

    void heard(const CommandOutcome& outcome);
    void heard(const UnitEvent& event);
    void heardMessage(const LogEntry& entry);
    void confirmStop(const CommandOutcome& outcome);
    void stopAcknowledged(int unit);
    void describeStop();
    void forgetStop();
    void raise(Alarm alarm);
    void forgetMessage(const std::string& text);
    void endUnitAlarms(int unit, const std::vector<UnitEvent::Kind>& kinds, const char* how);
    std::string stamped(const std::string& text) const;
    void changed();

    ConsoleContext& context_;
    Activity activity_;
    TakeNeed mainCommandNeed_ = TakeNeed::ShootReady;
    std::optional<LastStop> lastStop_;
    std::string stopConfirmation_;
    std::deque<Message> messages_;
    std::deque<Alarm> alarms_;
    std::function<void()> changed_;
    // Last, so that nothing is told to a state half gone.
    CommandOutcomes::Subscription outcomes_;
    UnitEvents::Subscription unitEvents_;
    LogSubscription log_;
};

}  // namespace orvanta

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
// messages of the last ten seconds, and the alarms the operator has not acknowledged (units lost,
// not answering or owing a stop, refused and half-done commands). The window draws it.
class MachineState {
public:
    using Clock = Scheduler::Clock;

    // A message stays this long on the bar, however many come after it.
    static constexpr std::chrono::seconds kMessageLifetime{10};
    // Alarms beyond this many, the oldest first, are dropped unacknowledged (the log keeps them).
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
    };

    struct Alarm {
        std::string text;
        // A unit's standing alarm (lost, not answering, stop owed): renewed, not repeated.
        std::optional<int> unit;
        std::optional<UnitEvent::Kind> kind;
        // Its condition has ended ("back at 18:20:01"); it stays until acknowledged all the same.
        bool over = false;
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
    // "Moving 9/10 · In take 9/10 · Not polled yet: 9 · Shoot ready 9/10 · Step run frame 12 of
    // 50 · Following master 3 · Speed 20 %"; "In take" only while a connected unit is out of the
    // take.
    std::string summary() const;
    // Anything moving or running: a unit in motion, a step run, the sync or a jog.
    bool moving() const;
    int unitsMoving() const;
    // The connected units whose state no poll has shown yet: neither moving nor still, as far as
    // the console knows.
    std::vector<int> unitsNotPolled() const;
    // "Stopped 18:19:13 (Esc): Stop sent to 1-10", until the next motion command; empty before
    // the first stop.
    const std::string& stopConfirmation() const { return stopConfirmation_; }
    // The messages of the last kMessageLifetime, oldest first.
    std::vector<std::string> messages() const;
    // Newest last.
    const std::deque<Alarm>& alarms() const { return alarms_; }
    // The operator has read them: every alarm shown goes, logged as acknowledged.
    void acknowledgeAlarms();

private:
    struct Message {
        Clock::time_point at;
        std::string text;
    };

    void heard(const CommandOutcome& outcome);
    void heard(const UnitEvent& event);
    void heardMessage(const LogEntry& entry);
    void confirmStop(const CommandOutcome& outcome);
    void raise(Alarm alarm);
    void endUnitAlarms(int unit, const std::vector<UnitEvent::Kind>& kinds, const char* how);
    std::string stamped(const std::string& text) const;
    void changed();

    ConsoleContext& context_;
    Activity activity_;
    TakeNeed mainCommandNeed_ = TakeNeed::ShootReady;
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

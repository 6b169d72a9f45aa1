#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "console/command_outcome.h"
#include "console/console_context.h"

namespace orvanta {

// What an All motion command asks of each unit's run state, besides a unit the console can see.
enum class TakeNeed {
    // Below Goto Ready (the busy test): Forward Run All, Repeat Run All, Goto Frame, Execute,
    // Resume.
    Run,
    // Goto Ready, or standing below it with no goto to make: Goto All.
    GotoReady,
    // Shoot Ready: Shoot All.
    ShootReady,
    // Below Goto Ready, or Browsing: Browse All.
    Browse,
    // Goto Ready, the target loaded: a cue's GO.
    CueGo,
    // Any run state: Record, which needs only a frame the unit reports now.
    Reporting,
};

// The need as the machine-state bar names it: "Run", "Goto", "Shoot", "Browse".
std::string_view TakeNeedName(TakeNeed need);

// A unit's last poll answer older than this no longer tells what the unit does: one poll period
// and its reply bound.
std::chrono::milliseconds PollAnswerLifetime(const LinkContext& context, int unit);

// Whether what the console shows of the unit is its state now: the unit is connected, its link
// up, and its latest poll answered in time, within PollAnswerLifetime. A unit connecting, lost,
// not answering or late with its latest poll is shown stale.
bool UnitReportIsCurrent(const LinkContext& context, int unit);

// Whether every unit in the take may be sent an All motion command now. Each unit in the take
// must have its state polled, its link up, be answering its polls, have answered its latest one
// in time and within PollAnswerLifetime, owe no stop, and meet the command's need, judged in that
// order.
class TakeReadiness {
public:
    struct NotReady {
        int unit;
        // "not connected", "not polled yet", "lost", "not answering", "without status for 2.1 s",
        // "owed a stop", or the run state that fails the need ("Running").
        std::string why;
        // Only the need failed: the unit's state is known and is the wrong one.
        bool wrongState;
    };

    TakeReadiness(const ConsoleContext& context, TakeNeed need);
    // The same over `units` (a cue's) in place of the units in the take.
    TakeReadiness(const ConsoleContext& context, TakeNeed need, std::vector<int> units);

    bool ready() const { return notReady_.empty(); }
    const std::vector<int>& units() const { return units_; }
    const std::vector<NotReady>& notReady() const { return notReady_; }
    int readyCount() const { return static_cast<int>(units_.size() - notReady_.size()); }
    // "9/10 ready - Tarlo 4 Running, Tarlo 7 not answering"; "10/10 ready" once all are.
    const std::string& text() const { return text_; }

private:
    std::vector<int> units_;
    std::vector<NotReady> notReady_;
    std::string text_;
};

// The readiness check at the press of an All motion command (`command` names it). When the take
// is not ready, each unit holding it back is shown on the status line in unit order, a unit in
// the wrong state with the command's own refusal ("Tarlo 4 " + `wrongState`, "is not ready"), any
// other as "Tarlo 7 is not answering"; the command is told refused ("Shoot All refused: 9/10
// ready - Tarlo 4 Running, Tarlo 7 not answering") and true is returned: nothing may be written
// to any unit.
bool RefuseUnreadyTake(ConsoleContext& context, const std::string& command, TakeNeed need,
                       std::string_view wrongState, const OutcomeHandler& told);
// The same over `units` (a cue's) in place of the units in the take.
bool RefuseUnreadyUnits(ConsoleContext& context, const std::string& command, TakeNeed need,
                        std::string_view wrongState, const OutcomeHandler& told,
                        std::vector<int> units);

}  // namespace orvanta

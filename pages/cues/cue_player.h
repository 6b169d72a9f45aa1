#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/broadcast.h"
#include "base/task.h"
#include "console/command_outcome.h"
#include "console/console_context.h"
#include "console/operations.h"
#include "console/unit_supervisor.h"
#include "pages/cues/cue_list.h"

namespace orvanta {

enum class CueState { Loading, Loaded, Running, Complete, Stopped };

// "loading", "loaded", "running", "complete", "stopped"
const char* CueStateText(CueState state);

// The cue last loaded or gone, as it was then.
struct PlayedCue {
    Cue cue;
    // The units it commands: the cue's units in the take when it was loaded, and of those the
    // ones still in the take when it went.
    std::vector<int> units;
    CueState state = CueState::Loading;
    // The longest goto time the units gave at the Load, and the unit (index) giving it.
    std::optional<double> longestSeconds;
    std::optional<int> longestUnit;
    // When the GO went out, on the console's clock.
    Scheduler::Clock::time_point goAt{};
    // "Cue 3 'Crane up' loaded: 9/9 Goto Ready, longest 4.2 s (unit 2)", once the Load has its
    // answers.
    std::string loaded{};
};

// A cue from the frames the units report now, or why none could be made.
struct Recording {
    std::optional<Cue> cue;
    // "Cue 4 recorded: Tarlo 1, 2, 3 - left out: Tarlo 4 not answering", or the refusal.
    std::string text;
};

// The Cues page without its widgets: the cue list, the cue selected for standby, and the cue
// the units play.
//
// - Load sends each unit of the cue (those in the take) its own target, all at once, then asks
//   each its goto time; refused as a whole unless every one of them is ready to take a goto frame.
// - GO goes: when the cue is loaded and every unit of it waits in Goto Ready, answering and owing
//   no stop, Goto goes to all of them at once, the tickets being those of the Load, so a stop
//   pressed since the Load holds it back; otherwise nothing moves and the refusal names each unit.
//   GO on a cue not loaded loads it first and goes at the first poll that shows every unit ready,
//   or refuses once kLoadBound has passed since the loading's answers. The GO is a take. It is
//   complete once a poll begun after it shows every unit at its target and none busy; the next
//   cue is then selected.
// - Every stop addressing a unit of a cue loading, loaded or running ends it ("Cue 3 stopped
//   12:01:02 (Esc key)"), with whatever of it still waits; GO again loads it afresh.
class CuePlayer {
public:
    static constexpr std::chrono::seconds kLoadBound{3};

    CuePlayer(ConsoleContext& context, UnitSupervisor& supervisor);
    CuePlayer(const CuePlayer&) = delete;
    CuePlayer& operator=(const CuePlayer&) = delete;

    CueList& list() { return list_; }
    const CueList& list() const { return list_; }
    // The cue GO goes to unless another is named.
    std::optional<int> selected() const { return selected_; }
    void Select(std::optional<int> index);

    // A cue of the frames the units in the take report now (those connected and answering),
    // numbered to follow the selected cue.
    Recording Record() const;

    void Load(int index, OutcomeHandler told = {});
    void Go(int index, OutcomeHandler told = {});

    const std::optional<PlayedCue>& played() const { return played_; }
    // The time the running cue has left by the longest goto time of its Load.
    std::optional<double> secondsLeft() const;
    // What the machine-state bar shows: "Cue 3 'Crane up' running, 2.1 s left", the Load's text
    // while loaded, "Cue 3 'Crane up' loading"; empty otherwise.
    std::string barText() const;
    // Told after every change of the played cue, its time left while it runs, or the selection.
    [[nodiscard]] Broadcast<int>::Subscription listen(std::function<void()> changed);

    Operations& operations() { return operations_; }

private:
    struct PendingGo {
        Scheduler::Clock::time_point until;
        OutcomeHandler told;
    };

    void start(int index, bool thenGo, OutcomeHandler told);
    Task<void> load(OrderTicket ticket, bool thenGo, OutcomeHandler told);
    Task<void> go(OutcomeHandler told);
    void polled();
    void goWhenReady();
    void completeWhenArrived();
    void stopTold(const CommandOutcome& outcome);
    std::vector<int> unitsInTakeOf(const Cue& cue) const;
    // Those of `units` in the take now.
    std::vector<int> inTake(const std::vector<int>& units) const;
    void refuseOutOfTake(const std::string& command, const OutcomeHandler& told);
    void changed();

    ConsoleContext& context_;
    CueList list_;
    std::optional<int> selected_;
    std::optional<PlayedCue> played_;
    // Taken at the Load's press: the GO may command only units no stop was pressed for since.
    std::optional<OrderTicket> goTicket_;
    PollMark loadMark_{};
    PollMark goMark_{};
    std::optional<PendingGo> pendingGo_;
    Broadcast<int> changes_;
    Operations operations_;
    CommandOutcomes::Subscription outcomes_;
    PollFeed::Subscription polls_;
};

}  // namespace orvanta

#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "console/console_context.h"
#include "console/unit_supervisor.h"

namespace orvanta {

// One unit of a take: which, its name then, and its frame when the take began and ended.
struct TakeUnit {
    int unit = 0;
    // "Tarlo 3 Crane A"
    std::string name{};
    float frameAtStart = 0.0f;
    float frameAtEnd = 0.0f;
};

enum class TakeResult { Completed, Stopped, Refused, Failed };

// A numbered take, from the command that began it to its end.
struct Take {
    int number = 0;
    // "Shoot All", "Repeat Run All", "Step run", "Step run resumed"
    std::string kind{};
    std::chrono::system_clock::time_point started{};
    std::chrono::system_clock::time_point ended{};
    std::vector<TakeUnit> units{};
    TakeResult result = TakeResult::Completed;
    // Stopped: what was pressed ("Esc key"); Refused: the units that refused; Failed: why
    // ("Tarlo 3 link lost").
    std::string by{};
};

// "completed", "stopped", "refused", "failed"
const char* TakeResultText(TakeResult result);
// "120", "57.25": a frame as a take's record gives it.
std::string TakeFrameText(float frame);
// The take's line in the operator's log: "Take 3 Shoot All completed, 18:20:01 to 18:20:09;
// Tarlo 1 Crane A frame 0 to 120, Tarlo 2 frame 0 to 120".
std::string TakeLogLine(const Take& take);

// Where ended takes are kept beyond the operator's log: the takes file of the day.
class TakeArchive {
public:
    virtual ~TakeArchive() = default;
    // The number of the last take kept for `day`, 0 when there is none.
    virtual int lastTakeNumber(std::chrono::year_month_day day) = 0;
    virtual void keep(const Take& take) = 0;
};

// Keeps a record of every take: each Shoot All, Repeat Run All, step run (Execute or Resume
// to the run's end) and cue GO (over the cue's units, CommandOutcome::takeKind) the units
// accepted is a take, numbered from 1 each day (on from the last take
// `archive` kept that day), over the connected units in the take when its command was told. A
// take ends
// - completed: a Shoot All, Repeat Run All or cue GO once a status poll begun after its command
// shows
//   every one of its units no longer moving; a step run at the move's end;
// - stopped: by a stop addressing any of its units, named by what was pressed, or by a newer
//   step run;
// - refused: by the units that refused its command;
// - failed: a unit not reached, left unanswered, lost or disconnected.
// A take that did not complete keeps the moment of its end, and takes its frames at the end once
// a status poll begun after that moment shows its units at rest (or lost), at the latest
// kRestLimit later or when the next take begins, so that a stopped take tells where its units
// came to rest. Then it is one line of the operator's log (LogKind::Take) and one record for
// `archive`. A command refused before anything was written, or told with no unit in the take, is
// no take.
class TakeLog {
public:
    static constexpr std::chrono::seconds kRestLimit{5};

    TakeLog(ConsoleContext& context, UnitSupervisor& supervisor, TakeArchive* archive = nullptr);
    TakeLog(const TakeLog&) = delete;
    TakeLog& operator=(const TakeLog&) = delete;
    // Records the takes that have ended and wait for their units to rest.
    ~TakeLog();

    // The takes begun whose end is not yet known, oldest first.
    std::vector<Take> takesUnderWay() const;

private:
    struct UnderWay {
        Take take;
        // Where the units' polls stood when the take began: only later polls tell its end.
        PollMark began{};
        // A step run ends at the run's end; the other takes end when their units are back.
        bool stepRun = false;
        // Units the command did not reach: the take cannot complete.
        std::string failure{};
        // When its end became known, on the console's clock, for a take waiting for its units to
        // rest.
        Scheduler::Clock::time_point ended{};
    };

    void commandTold(const CommandOutcome& outcome);
    void stopTold(const CommandOutcome& outcome);
    void polled();
    void stepRunEnded(const StepRunEnd& end);
    UnderWay begin(const std::string& kind, bool stepRun, const std::vector<int>& units);
    // Why the take can no longer complete (a unit lost or disconnected), empty while it can.
    std::string lostUnits(const UnderWay& take) const;
    bool unitsBack(const UnderWay& take) const;
    // The take's end is known: recorded now when it completed, once its units rest otherwise.
    void end(UnderWay take, TakeResult result, std::string by);
    // Records the takes waiting for their units to rest that are at rest, lost or waited for
    // long enough; all of them with `all`.
    void recordRested(bool all);
    void record(Take take);
    int nextNumber();
    std::string unitNames(const std::vector<int>& units) const;

    ConsoleContext& context_;
    TakeArchive* archive_;
    std::vector<UnderWay> underWay_;
    std::vector<UnderWay> resting_;
    std::optional<std::chrono::year_month_day> day_;
    int lastNumber_ = 0;
    // What the last stop of each unit was pressed as.
    std::array<std::string, kUnitCount> lastStopOf_{};
    CommandOutcomes::Subscription outcomes_;
    StepRunEnds::Subscription stepRuns_;
    PollFeed::Subscription polls_;
};

}  // namespace orvanta

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/scheduler.h"

namespace orvanta {

// Where a step run stands, as the operator reads it.
struct StepFigures {
    // The frame position under way, counted from 1.
    int position = 1;
    // All the run's frame positions; nothing when the frame step never leads onto the end.
    std::optional<int> positions;
    std::int64_t exposures = 0;
    std::optional<std::int64_t> exposuresInAll;
    std::chrono::seconds elapsed{0};
    // Nothing while the time per frame position is still being measured.
    std::optional<std::chrono::seconds> left;
    std::chrono::system_clock::time_point finish;
};

// "Frame 3 of 25, exposures 6 of 50, elapsed 0:02:10, left 0:10:20 (finish 14:32:05)", or
// "..., elapsed 0:00:03, estimating time left" before there is an estimate.
std::string ProgressText(const StepFigures& figures);
// Hours (as many as there are), minutes and seconds: "0:02:10", "26:00:00".
std::string DurationText(std::chrono::seconds duration);

// The time a step run has been going and the time each of its frame positions took, from which
// the time left is estimated. Only the time the run is active counts: a stopped run's clock
// stands until it is resumed.
class StepTiming {
public:
    using Clock = Scheduler::Clock;

    // The estimate needs this many frame positions timed.
    static constexpr std::size_t kPositionsBeforeEstimate = 2;

    // A fresh run starts: nothing timed yet.
    void start(Clock::time_point now);
    // The run goes on after an interruption; the frame position under way is timed from now.
    void resume(Clock::time_point now);
    // The run ends, is stopped or fails: its clock stands.
    void stop(Clock::time_point now);
    // A frame position has been shot: the time since the last one (or the start) is one sample.
    void positionShot(Clock::time_point now);

    Clock::duration elapsed(Clock::time_point now) const;
    // The median of the times per frame position: one long wait at a frame hardly moves it.
    // Nothing until kPositionsBeforeEstimate positions were timed.
    std::optional<Clock::duration> medianPerPosition() const;
    // The time `positionsLeft` frame positions take at the median, the one under way counted as
    // done for the time it has taken so far, up to one median.
    // Whole seconds, rounded up.
    std::optional<std::chrono::seconds> left(int positionsLeft, Clock::time_point now) const;

private:
    // The times of the positions shot, shortest first.
    std::vector<Clock::duration> sorted_;
    Clock::duration elapsedBefore_{};
    std::optional<Clock::time_point> activeSince_;
    Clock::time_point positionSince_{};
};

}  // namespace orvanta

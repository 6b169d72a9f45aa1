/*
 * Tests the progress line's wording and the clock behind its estimate. The text functions turn
 * figures and durations into strings. StepTiming is told when a run starts, stops, resumes and
 * finishes a position, and derives the elapsed time, the median time per position and the time
 * left. Time points are passed in as arguments, so hours go by without any waiting.
 */
#include "pages/step/step_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/operator_log.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using Clock = StepTiming::Clock;

// Not zero, so an elapsed time that forgot to subtract the start would show.
constexpr Clock::time_point kStart{1000s};

TEST(StepProgressText, ShowsFramesExposuresAndTimesOrThatItIsStillEstimating) {
    const std::chrono::system_clock::time_point finish{std::chrono::hours(24 * 365 * 30)};
    StepFigures figures;
    figures.position = 3;
    figures.positions = 25;
    figures.exposures = 6;
    figures.exposuresInAll = 50;
    figures.elapsed = 130s;
    EXPECT_EQ(ProgressText(figures),
              "Frame 3 of 25, exposures 6 of 50, elapsed 0:02:10, estimating time left");

    // 620 s is ten minutes and twenty seconds. The expected finish goes through ClockTime() too,
    // so the test doesn't depend on how a time of day is written.
    figures.left = 620s;
    figures.finish = finish;
    EXPECT_EQ(ProgressText(figures),
              "Frame 3 of 25, exposures 6 of 50, elapsed 0:02:10, left 0:10:20 (finish " +
                  ClockTime(finish) + ")");

    // A frame step that never reaches the end: no whole to count against.
    figures.positions.reset();
    figures.exposuresInAll.reset();
    figures.left.reset();
    EXPECT_EQ(ProgressText(figures), "Frame 3, exposures 6, elapsed 0:02:10, estimating time left");
}

// Hours run on past a day instead of wrapping, so 26 h stays 26:00:00, and 3662 s is 3600 + 60 +
// 2. A negative duration shows as zero.
TEST(StepProgressText, DurationsShowHoursMinutesAndSeconds) {
    const struct {
        std::chrono::seconds duration;
        const char* text;
    } cases[] = {
        {0s, "0:00:00"}, {59s, "0:00:59"}, {3662s, "1:01:02"}, {26h, "26:00:00"}, {-5s, "0:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DurationText(c.duration), c.text) << c.duration.count() << " s";
    }
}

// Times each position of `took` one after the other from kStart; returns when the last ended.
Clock::time_point TimePositions(StepTiming& timing, const std::vector<Clock::duration>& took) {
    timing.start(kStart);
    Clock::time_point now = kStart;
    for (Clock::duration duration : took) {
        now += duration;
        timing.positionShot(now);
    }
    return now;
}

// With an even count the median is the mean of the middle two: 2 s and 3 s give 2.5 s. It keeps
// one long pause out of the estimate: 2, 2, 2, 3 and 3600 s have the median 2 s, where their mean
// would be 721.8 s.
TEST(StepTiming, EstimatesFromTheMedianTimePerFramePositionOnceTwoWereTimed) {
    const struct {
        const char* name;
        std::vector<Clock::duration> took;
        std::optional<Clock::duration> median;
    } cases[] = {
        {"none timed", {}, std::nullopt},
        {"one timed", {2s}, std::nullopt},
        {"two timed", {2s, 3s}, 2500ms},
        {"ten timed", {2s, 2s, 3s, 2s, 2s, 3s, 2s, 2s, 3s, 2s}, 2s},
        {"a long pause at one frame", {2s, 2s, 3600s, 2s, 3s}, 2s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StepTiming timing;
        const Clock::time_point now = TimePositions(timing, c.took);
        EXPECT_EQ(timing.medianPerPosition(), c.median);
        if (c.median) {
            // Asked at the moment the last position ended, so nothing comes off for the one under
            // way: ten positions at 2.5 s give 25 s.
            EXPECT_EQ(timing.left(10, now),
                      std::chrono::ceil<std::chrono::seconds>(*c.median * 10));
        } else {
            EXPECT_EQ(timing.left(10, now), std::nullopt);
        }
        // Without a median there is no estimate even for zero positions; with one the answer is 0
        // s.
        EXPECT_EQ(timing.left(0, now), c.median ? std::optional(0s) : std::nullopt);
    }
}

TEST(StepTiming, PositionUnderWayCountsAsDoneForAtMostOneMedian) {
    StepTiming timing;
    const Clock::time_point now = TimePositions(timing, {2s, 2s});

    EXPECT_EQ(timing.left(5, now), 10s);
    // Five medians of 2 s less the 1.5 s already spent is 8.5 s, rounded up to whole seconds.
    EXPECT_EQ(timing.left(5, now + 1500ms), 9s);
    // A long wait at the frame under way: the rest still takes four medians.
    EXPECT_EQ(timing.left(5, now + 1h), 8s);
}

TEST(StepTiming, StoppedRunsClockStandsUntilItIsResumed) {
    StepTiming timing;
    Clock::time_point now = TimePositions(timing, {2s, 4s});
    // Two positions took 6 s and the stop comes 1 s later, so the clock stands at 7 s however late
    // it is read.
    timing.stop(now + 1s);
    EXPECT_EQ(timing.elapsed(now + 1h), 7s);

    now += 1h;
    timing.resume(now);
    EXPECT_EQ(timing.elapsed(now + 3s), 10s);
    // The position under way was timed from the resume, not from before the stop.
    timing.positionShot(now + 3s);
    // The positions took 2, 4 and 3 s, median 3 s. Had the second before the stop been counted,
    // the last would be 4 s and so would the median.
    EXPECT_EQ(timing.medianPerPosition(), 3s);

    // A new start drops the elapsed time and the timed positions of the run before.
    timing.start(now + 10s);
    EXPECT_EQ(timing.elapsed(now + 10s), 0s);
    EXPECT_EQ(timing.medianPerPosition(), std::nullopt);
}

}  // namespace
}  // namespace orvanta

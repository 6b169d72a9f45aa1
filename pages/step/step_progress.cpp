/*
 * Keeps the clock of a step run and words its progress line. start and resume open an active
 * stretch, positionShot turns the time since the last position into a sample, and stop folds the
 * stretch into elapsedBefore_. left multiplies the median sample by the positions still to shoot,
 * and ProgressText prints the result once there is one.
 */
#include "pages/step/step_progress.h"

#include <algorithm>
#include <cmath>

#include "base/operator_log.h"
#include "base/text_helpers.h"

namespace orvanta {

namespace {

// "3 of 25", or "3" when the whole is not known.
template <typename Count>
std::string CountOf(Count done, const std::optional<Count>& whole) {
    const long long shown = done;
    return whole ? FormatBounded("%lld of %lld", shown, static_cast<long long>(*whole))
                 : FormatBounded("%lld", shown);
}

// Estimates beyond this many seconds (some thirty years) are shown as this.
constexpr double kLongest = 1.0e9;

}  // namespace

// A negative duration reads as 0:00:00; 93784 seconds read as 26:03:04.
std::string DurationText(std::chrono::seconds duration) {
    const long long seconds = std::max<long long>(duration.count(), 0);
    return FormatBounded("%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string ProgressText(const StepFigures& figures) {
    std::string text = "Frame " + CountOf(figures.position, figures.positions) + ", exposures " +
                       CountOf(figures.exposures, figures.exposuresInAll) + ", elapsed " +
                       DurationText(figures.elapsed);
    if (!figures.left) {
        return text + ", estimating time left";
    }
    return text + ", left " + DurationText(*figures.left) + " (finish " +
           ClockTime(figures.finish) + ")";
}

void StepTiming::start(Clock::time_point now) {
    sorted_.clear();
    elapsedBefore_ = {};
    resume(now);
}

void StepTiming::resume(Clock::time_point now) {
    activeSince_ = now;
    positionSince_ = now;
}

void StepTiming::stop(Clock::time_point now) {
    // Must come before the reset: elapsed adds the open stretch only while activeSince_ is set.
    elapsedBefore_ = elapsed(now);
    activeSince_.reset();
}

void StepTiming::positionShot(Clock::time_point now) {
    const Clock::duration took = now - positionSince_;
    // Inserting in order keeps the vector sorted, so medianPerPosition can pick the middle by
    // index.
    sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), took), took);
    positionSince_ = now;
}

StepTiming::Clock::duration StepTiming::elapsed(Clock::time_point now) const {
    return activeSince_ ? elapsedBefore_ + (now - *activeSince_) : elapsedBefore_;
}

std::optional<StepTiming::Clock::duration> StepTiming::medianPerPosition() const {
    if (sorted_.size() < kPositionsBeforeEstimate) {
        return std::nullopt;
    }
    const std::size_t middle = sorted_.size() / 2;
    if (sorted_.size() % 2 != 0) {
        return sorted_[middle];
    }
    // Halfway between the two middle samples: 4 s and 7 s give 5.5 s.
    return sorted_[middle - 1] + (sorted_[middle] - sorted_[middle - 1]) / 2;
}

std::optional<std::chrono::seconds> StepTiming::left(int positionsLeft,
                                                     Clock::time_point now) const {
    const std::optional<Clock::duration> median = medianPerPosition();
    if (!median) {
        return std::nullopt;
    }
    if (positionsLeft <= 0) {
        return std::chrono::seconds::zero();
    }
    using Seconds = std::chrono::duration<double>;
    const Clock::duration underWay = activeSince_ ? now - positionSince_ : Clock::duration::zero();
    // With a median of 10 s, 3 positions left and 4 s spent on the current one, 26 s remain; once
    // it has taken 10 s the estimate holds at 20 s.
    const double seconds =
        Seconds(*median).count() * positionsLeft - Seconds(std::min(underWay, *median)).count();
    // Capped before the cast, so the value fits a long long.
    return std::chrono::seconds(static_cast<long long>(std::ceil(std::min(seconds, kLongest))));
}

}  // namespace orvanta

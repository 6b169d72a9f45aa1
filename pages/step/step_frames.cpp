#include "pages/step/step_frames.h"

#include <cmath>

namespace orvanta {

namespace {

// Runs longer than this many frame positions are taken as never reaching the end.
constexpr double kMostPositions = 1.0e6;

}  // namespace

bool IsBeyondMoveEnd(float frame, const StepSettings& settings) {
    return settings.moveEnd >= settings.moveStart ? frame > settings.moveEnd
                                                  : frame < settings.moveEnd;
}

float FirstRunFrame(float frame, const StepSettings& settings) {
    return IsBeyondMoveEnd(frame, settings) ? settings.moveEnd : frame;
}

float NextRunFrame(float frame, const StepSettings& settings) {
    const float next = frame + settings.framesPerStep;
    return IsBeyondMoveEnd(next, settings) ? settings.moveEnd : next;
}

// Counted the way the run steps, float additions included, so the count matches the frames
// the run will send.
std::optional<int> PositionsLeft(float frame, const StepSettings& settings) {
    const double distance = static_cast<double>(settings.moveEnd) - frame;
    const double steps = distance / settings.framesPerStep;
    if (distance != 0.0 && !(steps > 0.0 && steps <= kMostPositions)) {
        return std::nullopt;
    }
    int positions = 0;
    for (float at = frame; at != settings.moveEnd; ++positions) {
        const float next = NextRunFrame(at, settings);
        if (next == at) {
            return std::nullopt;
        }
        at = next;
    }
    return positions;
}

}  // namespace orvanta

#pragma once

#include <optional>

#include "pages/step/step_settings.h"

namespace orvanta {

// The frames a step run visits: from its first frame on by the frame step, never beyond the
// move's end. The end frame is the last one moved to; it is not shot.

// True when `frame` lies past the move's end, seen from its start: above the end of a move that
// runs forward, below the end of one that runs backward.
bool IsBeyondMoveEnd(float frame, const StepSettings& settings);

// Where a run that starts at `frame` begins: the frame itself, or the end frame when the frame
// lies beyond it.
float FirstRunFrame(float frame, const StepSettings& settings);

// The frame after `frame`: one frame step on, or the end frame itself when the step would pass it.
float NextRunFrame(float frame, const StepSettings& settings);

// How many frame positions a run shoots from `frame` on: `frame`, the next, ... short of the end
// frame. Nothing when the frame step never leads onto the end (zero, pointing away, or too small
// to get there in a run of any sensible length).
std::optional<int> PositionsLeft(float frame, const StepSettings& settings);

}  // namespace orvanta

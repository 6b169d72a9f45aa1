#pragma once

#include <array>

#include "unitlink/unit_table.h"

namespace orvanta {

// What the operator sets up on the Step page and the move range fetched by Upload. Any of it
// may change during a run; the sequencer reads each field where it next needs it.
struct StepSettings {
    float startFrame = 0.0f;
    // Exposures at each frame position; a fraction rounds up (2.5 gives three).
    float framesPerTake = 1.0f;
    float framesPerStep = 1.0f;
    // Seconds to wait before each take in continuous mode.
    float pauseBeforeTake = 0.0f;
    int continuous = 0;
    // Index = unit; 1 = the unit carries a camera and is sent Expose.
    std::array<int, kUnitCount> hasCamera{};
    // -1 until the move range has been uploaded.
    float moveStart = -1.0f;
    float moveEnd = 0.0f;
};

}  // namespace orvanta

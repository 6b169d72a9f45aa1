#pragma once

#include <string>

namespace orvanta {

// Which of a controller's controls jog and stop, by SDL's names of the game controller's buttons
// and axes (the PadDeadman, PadStop and PadAxis settings).
struct PadMapping {
    std::string deadman = "leftshoulder";
    std::string stop = "b";
    std::string axis = "leftx";
};

}  // namespace orvanta

#pragma once

#include <string>

namespace orvanta {

// Which of a controller's controls jog and stop, by SDL's names of the game controller's buttons
// and axes (the PadDeadman, PadStop, PadAxis and PadDeadZone settings).
struct PadMapping {
    std::string deadman = "leftshoulder";
    std::string stop = "b";
    std::string axis = "leftx";
    // The still share of the stick's travel round its centre, in percent.
    int deadZonePercent = 15;
};

}  // namespace orvanta

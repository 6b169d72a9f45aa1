#pragma once

#include <optional>
#include <string>
#include <vector>

#include "osc/remote_console.h"

namespace orvanta {

// The one OSC message orvanta-remote sends for its command words.
struct RemoteRequest {
    std::string address;
    std::optional<float> frame;  // goto-frame's argument
};

// Reads "stop", "status [N]", "goto-frame F", "goto", "shoot", "run" and
// "step execute|resume|stop". Nothing, and `problem` says why, for anything else.
std::optional<RemoteRequest> RequestFor(const std::vector<std::string>& words,
                                        std::string& problem);

// A unit's line in the status output: "Tarlo 3: Shoot Ready (run state 4), frame 120, link up".
std::string UnitStatusLine(const RemoteUnitReport& report);

}  // namespace orvanta

#pragma once

#include <optional>
#include <string>

#include "base/broadcast.h"

namespace orvanta {

// How a step run ended, told once from its one ending place, for whoever keeps a record of the
// takes.
struct StepRunEnd {
    enum class Kind {
        // It reached the move's end.
        Done,
        // A stop ended it. `by` names what stopped it when the run itself knows ("Execute", a
        // newer run that started); for a stop press, the stop's own outcome names the press and
        // `unit` is the run's unit that was stopped, if the run found one.
        Stopped,
        // A unit refused one of the run's commands: `unit`, and `by` says what it refused.
        Refused,
        // A unit left a command unanswered or lost its link; `by` says which and how.
        Failed,
    };
    Kind kind = Kind::Done;
    std::string by{};
    std::optional<int> unit{};
};

using StepRunEnds = Broadcast<StepRunEnd>;

}  // namespace orvanta

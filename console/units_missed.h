#pragma once

#include <string>
#include <vector>

#include "protocol/command_frame.h"

namespace orvanta {

// The units an all-unit operation did not reach: the exchange with them failed (the link down
// or lost, or no reply within the bound), or the operation ended before them. A unit that answered,
// even with a refusal, was reached; its refusal has its own box.
class UnitsMissed {
public:
    void note(int unit, const CommandFrame& reply);
    // A unit the operation never sent to: it ended before coming to the unit.
    void noteSkipped(int unit) { units_.push_back(unit); }
    bool any() const { return !units_.empty(); }
    // The operation's own acknowledgement, followed by the units it missed when there are any:
    // "Forward Run sent to All - not reached: Tarlo 3, 5".
    std::string acknowledgement(const std::string& text) const;

private:
    std::vector<int> units_;
};

}  // namespace orvanta

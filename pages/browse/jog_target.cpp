/*
 * Keeps the jog target and steps it round a ring rebuilt from the connected units at each step, so
 * units that come or go are taken into account.
 */
#include "pages/browse/jog_target.h"

#include <vector>

#include "console/jog_repeat.h"

namespace orvanta {

JogTargetChoice::JogTargetChoice(const UnitTable& table)
    : table_(table), target_(kAllUnitsTarget) {}

void JogTargetChoice::choose(std::int32_t target) {
    if (target == kAllUnitsTarget || (target >= 0 && target < kUnitCount)) {
        target_ = target;
    }
}

void JogTargetChoice::step(int direction) {
    std::vector<std::int32_t> ring{kAllUnitsTarget};
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (table_.isConnected(unit)) {
            ring.push_back(unit);
        }
    }
    // A unit chosen from the keyboard that is not connected stands where its number would.
    std::size_t at = 0;
    // Stops at the last entry not above target_, which needs kAllUnitsTarget to sort below every
    // unit index.
    while (at + 1 < ring.size() && ring[at + 1] <= target_) {
        ++at;
    }
    const bool onRing = ring[at] == target_;
    const auto size = static_cast<int>(ring.size());
    // With units 0, 2 and 5 connected and target 3, the walk rests on 2: forwards gives 5,
    // backwards gives 2 itself.
    const int next =
        direction > 0 ? static_cast<int>(at) + 1 : static_cast<int>(at) - (onRing ? 1 : 0);
    // Stepping back from all units makes next -1, which wraps to the last entry.
    target_ = ring[static_cast<std::size_t>((next % size + size) % size)];
}

std::string JogTargetChoice::text() const {
    if (target_ == kAllUnitsTarget) {
        return "all units in the take";
    }
    return "unit " + UnitNumberAndLabel(table_, target_);
}

}  // namespace orvanta

#pragma once

#include <cstdint>
#include <string>

#include "unitlink/unit_table.h"

namespace orvanta {

// What the controller and the keyboard's Shift+Right / Shift+Left jog: every unit in the take
// (kAllUnitsTarget) or one unit, by index. Every unit in the take at first.
class JogTargetChoice {
public:
    explicit JogTargetChoice(const UnitTable& table);

    std::int32_t target() const { return target_; }
    // A unit index 0..9, or kAllUnitsTarget; anything else is ignored.
    void choose(std::int32_t target);
    // The D-pad: the next (+1) or the previous (-1) of every unit in the take and each connected
    // unit in number order, coming round at either end.
    void step(int direction);
    // "all units in the take", "unit 3 Crane A".
    std::string text() const;

private:
    const UnitTable& table_;
    std::int32_t target_;
};

}  // namespace orvanta

/*
 * Clamps a double to the int range before casting; NaN is taken out first because it fails both
 * comparisons and would otherwise reach the cast.
 */
#include "base/truncate_to_int.h"

#include <cmath>
#include <limits>

namespace orvanta {

int TruncateToInt(double value) {
    constexpr int kLowest = std::numeric_limits<int>::min();
    constexpr int kHighest = std::numeric_limits<int>::max();
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(kLowest)) {
        return kLowest;
    }
    if (value >= static_cast<double>(kHighest)) {
        return kHighest;
    }
    return static_cast<int>(value);
}

}  // namespace orvanta

/*
 * Counts a row's items afresh on each call, from its value names or from the span its destination
 * holds.
 */
#include "settings/setting_row.h"

#include <algorithm>

namespace orvanta {

namespace {

template <typename Element>
int ElementCount(const SettingDestination& destination) {
    const auto* elements = std::get_if<std::span<Element>>(&destination);
    // A span of the other element type also counts 0, so an array row with a mismatched
    // destination has no valid index.
    return elements == nullptr ? 0 : static_cast<int>(elements->size());
}

}  // namespace

int SettingRow::itemCount() const {
    switch (type) {
        case SettingType::SettingInt:
            return static_cast<int>(std::min(valueNames.size(), kMaxSettingValueNames));
        case SettingType::SettingIntArray:
            return ElementCount<std::int32_t>(destination);
        case SettingType::SettingFloatArray:
            return ElementCount<float>(destination);
        default:
            return 0;
    }
}

}  // namespace orvanta

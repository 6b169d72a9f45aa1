/*
 * Boxes wait in opening order, each with the callback that resumes its operation.
 */
#include "fuzz/held_box_reporter.h"

#include <algorithm>
#include <utility>

#include "base/scoped_flag.h"

namespace orvanta::fuzz {

void HeldBoxReporter::openMessageBox(const BoxMessage& message, std::function<void()> closed) {
    open_.push_back({message.text, message.unit, std::move(closed)});
}

bool HeldBoxReporter::holdsBox(int unit, std::string_view start) const {
    return std::any_of(open_.begin(), open_.end(), [&](const OpenBox& box) {
        // A box without a unit matches no number.
        return box.unit == unit && box.text.starts_with(start);
    });
}

void HeldBoxReporter::closeBox(std::size_t index) {
    // `index` must be below openBoxes().
    const auto box = open_.begin() + static_cast<std::ptrdiff_t>(index);
    // Taken out before the callback runs, since that may open another box and reallocate `open_`.
    OpenBox closing = std::move(*box);
    open_.erase(box);
    lastClosedBox = closing.text;
    const ScopedFlag underWay(closing_);
    closing.closed();
}

}  // namespace orvanta::fuzz

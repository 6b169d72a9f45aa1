#include "fuzz/held_box_reporter.h"

#include <utility>

#include "base/scoped_flag.h"

namespace orvanta::fuzz {

void HeldBoxReporter::openMessageBox(const BoxMessage& message, std::function<void()> closed) {
    open_.push_back({message.text, std::move(closed)});
}

void HeldBoxReporter::closeBox(std::size_t index) {
    const auto box = open_.begin() + static_cast<std::ptrdiff_t>(index);
    OpenBox closing = std::move(*box);
    open_.erase(box);
    lastClosedBox = closing.text;
    const ScopedFlag underWay(closing_);
    closing.closed();
}

}  // namespace orvanta::fuzz

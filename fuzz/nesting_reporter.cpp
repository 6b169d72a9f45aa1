/*
 * Records box texts and can reenter itself through the hook.
 */
#include "fuzz/nesting_reporter.h"

namespace orvanta::fuzz {

void NestingReporter::showMessageBox(std::string_view text) {
    boxes.emplace_back(text);
    // A fourth nested box is recorded but runs no hook.
    if (!whileBoxOpen || openBoxes_ == kMaxOpenBoxes) {
        return;
    }
    ++openBoxes_;
    whileBoxOpen();
    --openBoxes_;
}

}  // namespace orvanta::fuzz

/*
 * Keeps what is reported for a test to read back, and decides when a message box counts as closed.
 * Normally openMessageBox() runs the test's nested hook and then the closed callback before it
 * returns. With holdBoxes set, the callback waits in a list until closeBoxes() or a later box of
 * the same non-empty group runs it.
 */
#include "tests/support/recording_reporter.h"

#include <algorithm>
#include <utility>

namespace orvanta::test_support {

void RecordingReporter::showStatus(std::string_view text) {
    statuses.emplace_back(text);
}

void RecordingReporter::openMessageBox(const BoxMessage& message, std::function<void()> closed) {
    boxes.push_back(message.text);
    boxMessages.push_back(message);
    if (holdBoxes) {
        const auto replaced = std::find(openGroups_.begin(), openGroups_.end(), message.group);
        if (!message.group.empty() && replaced != openGroups_.end()) {
            const auto index = replaced - openGroups_.begin();
            // Taken out of both lists before it runs, so a callback that opens another box finds
            // them still in step.
            const std::function<void()> gone = std::move(openBoxes[index]);
            openBoxes.erase(openBoxes.begin() + index);
            openGroups_.erase(replaced);
            gone();
        }
        openBoxes.push_back(std::move(closed));
        openGroups_.push_back(message.group);
        return;
    }
    if (whileBoxOpen) {
        // One nested round only: a box raised inside it does not re-enter.
        auto nested = std::exchange(whileBoxOpen, nullptr);
        nested();
        whileBoxOpen = std::move(nested);
    }
    closed();
}

void RecordingReporter::trace(std::string_view text) {
    traces.emplace_back(text);
}

// Empties the recorded texts; boxes held open stay open.
void RecordingReporter::clear() {
    statuses.clear();
    boxes.clear();
    boxMessages.clear();
    traces.clear();
}

void RecordingReporter::closeBoxes() {
    // Closing one may open the next: those stay for the next call.
    openGroups_.clear();
    for (auto& closed : std::exchange(openBoxes, {})) {
        closed();
    }
}

}  // namespace orvanta::test_support

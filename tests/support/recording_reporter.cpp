#include "tests/support/recording_reporter.h"

#include <utility>

namespace orvanta::testing {

void RecordingReporter::showStatus(std::string_view text) {
    statuses.emplace_back(text);
}

void RecordingReporter::showMessageBox(std::string_view text) {
    boxes.emplace_back(text);
    if (whileBoxOpen) {
        // One nested round only: a box raised inside it does not re-enter.
        auto nested = std::exchange(whileBoxOpen, nullptr);
        nested();
        whileBoxOpen = std::move(nested);
    }
}

void RecordingReporter::trace(std::string_view text) {
    traces.emplace_back(text);
}

void RecordingReporter::clear() {
    statuses.clear();
    boxes.clear();
    traces.clear();
}

}  // namespace orvanta::testing

#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/reporter.h"

namespace orvanta::testing {

// Keeps every text; a message box returns at once, after running `whileBoxOpen` (standing
// in for the timers that fire inside a real box's nested loop).
class RecordingReporter : public Reporter {
public:
    void showStatus(std::string_view text) override;
    void showMessageBox(std::string_view text) override;
    void trace(std::string_view text) override;

    std::string lastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
    void clear();

    std::vector<std::string> statuses;
    std::vector<std::string> boxes;
    std::vector<std::string> traces;
    std::function<void()> whileBoxOpen;
};

}  // namespace orvanta::testing

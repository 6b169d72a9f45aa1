#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/reporter.h"

namespace orvanta::fuzz {

// Keeps every text. A message box runs `whileBoxOpen`, as the timers that fire inside a real
// box's nested loop would, and boxes opened inside it do so in turn, down to a fixed depth.
class NestingReporter : public Reporter {
public:
    static constexpr int kMaxOpenBoxes = 3;

    void showStatus(std::string_view text) override { statuses.emplace_back(text); }
    void showMessageBox(std::string_view text) override;
    void trace(std::string_view text) override { traces.emplace_back(text); }

    std::vector<std::string> statuses;
    std::vector<std::string> boxes;
    std::vector<std::string> traces;
    std::function<void()> whileBoxOpen;

private:
    int openBoxes_ = 0;
};

}  // namespace orvanta::fuzz

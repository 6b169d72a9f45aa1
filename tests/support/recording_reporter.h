#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/reporter.h"

namespace orvanta::test_support {

// Keeps every text. A message box closes at once, after running `whileBoxOpen` (standing in for
// what happens while a real box is open), unless the test holds boxes open: then each stays
// open until closeBoxes(), or until a box of its group replaces it.
class RecordingReporter : public Reporter {
public:
    void showStatus(std::string_view text) override;
    void openMessageBox(const BoxMessage& message, std::function<void()> closed) override;
    void trace(std::string_view text) override;

    std::string lastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
    void clear();
    // Closes every box held open, oldest first.
    void closeBoxes();

    std::vector<std::string> statuses;
    std::vector<std::string> boxes;
    std::vector<BoxMessage> boxMessages;
    std::vector<std::string> traces;
    std::function<void()> whileBoxOpen;
    bool holdBoxes = false;
    std::vector<std::function<void()>> openBoxes;

private:
    // The group of each box held open, in step with openBoxes.
    std::vector<std::string> openGroups_;
};

}  // namespace orvanta::test_support

#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/reporter.h"

namespace orvanta::fuzz {

// Keeps the last status and trace texts and holds every message box open until the fuzzer
// closes it, in any order, as an operator would; nothing that raised a box waits for it.
class HeldBoxReporter : public Reporter {
public:
    void showStatus(std::string_view text) override { lastStatus = text; }
    void openMessageBox(const BoxMessage& message, std::function<void()> closed) override;
    void trace(std::string_view text) override { lastTrace = text; }

    std::size_t openBoxes() const { return open_.size(); }
    // Closes the open box at `index` (oldest first); while the operation that raised it goes on
    // from there, closing() is true and lastClosedBox is its text.
    void closeBox(std::size_t index);
    bool closing() const { return closing_; }
    // Whether a box about `unit` whose text begins with `start` is open.
    bool holdsBox(int unit, std::string_view start) const;

    std::string lastStatus;
    std::string lastTrace;
    std::string lastClosedBox;

private:
    struct OpenBox {
        std::string text;
        std::optional<int> unit;
        std::function<void()> closed;
    };
    std::vector<OpenBox> open_;
    bool closing_ = false;
};

}  // namespace orvanta::fuzz

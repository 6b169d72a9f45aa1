#pragma once

#include <string_view>

namespace orvanta {

// Where the console's texts go. The Qt front end shows them in the status line and in
// modal message boxes and routes the trace to a logging category; tests record them.
class Reporter {
public:
    virtual ~Reporter() = default;

    // Replaces the status line's text. Dropped while no status line is registered.
    virtual void showStatus(std::string_view text) = 0;
    // Shows a modal box with an OK button and returns once the operator dismissed it.
    // Timers keep firing while it is open, so callers must expect re-entry.
    virtual void showMessageBox(std::string_view text) = 0;
    // Developer diagnostics; off unless the operator switches them on.
    virtual void trace(std::string_view text) = 0;
};

}  // namespace orvanta

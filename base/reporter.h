#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvanta {

// A message box: its text, and what it is about.
struct BoxMessage {
    enum class Kind { Warning, Information };

    explicit BoxMessage(std::string boxText, Kind boxKind = Kind::Warning,
                        std::string boxTitle = {}, std::optional<int> aboutUnit = {})
        : text(std::move(boxText)), kind(boxKind), title(std::move(boxTitle)), unit(aboutUnit) {}

    std::string text;
    Kind kind = Kind::Warning;
    // Names the unit the box is about ("Unit 3 - localhost"); empty for the console's own boxes.
    std::string title;
    // The index of the unit the box is about.
    std::optional<int> unit;
    // Boxes of one group replace each other: a box opened closes the box of its group still
    // open, so one cause shows one box however often it recurs. Empty: a box of its own.
    std::string group;
};

// Where the console's texts go. The Qt front end shows them in the status line and in modal
// message boxes and routes the trace to a logging category; tests record them.
class Reporter {
public:
    virtual ~Reporter() = default;

    // Replaces the status line's text. Dropped while no status line is registered.
    virtual void showStatus(std::string_view text) = 0;
    // The status poll's run-state text ("Tarlo Status 3"): a status-line text that is no news.
    virtual void showPollStatus(std::string_view text) { showStatus(text); }
    // Opens a box with an OK button and returns at once; `closed` is told when the operator has
    // dismissed it, or when a box of its group replaced it. No operation waits for a box: what
    // follows from its cause has happened, or goes on, while it is open.
    virtual void openMessageBox(const BoxMessage& message, std::function<void()> closed) = 0;
    // Developer diagnostics; off unless the operator switches them on.
    virtual void trace(std::string_view text) = 0;
};

}  // namespace orvanta

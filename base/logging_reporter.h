#pragma once

#include <optional>
#include <string_view>

#include "base/operator_log.h"
#include "base/reporter.h"

namespace orvanta {

// Passes every text on to where it is shown and keeps the operator's share of them in the log:
// status-line texts and message boxes (the developers' trace stays out of it).
class LoggingReporter final : public Reporter {
public:
    LoggingReporter(Reporter& shown, OperatorLog& log) : shown_(shown), log_(log) {}

    void showStatus(std::string_view text) override;
    void showPollStatus(std::string_view text) override;
    // A status-line text that tells of an event (a unit connected): a line of its own at the end
    // of the log, about `unit`, never counted into an earlier one.
    void showEvent(std::string_view text, std::optional<int> unit);
    void openMessageBox(const BoxMessage& message, std::function<void()> closed) override;
    void trace(std::string_view text) override { shown_.trace(text); }

private:
    Reporter& shown_;
    OperatorLog& log_;
};

}  // namespace orvanta

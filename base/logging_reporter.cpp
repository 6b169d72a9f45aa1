/*
 * Logs each status text, event and box text before handing it to the wrapped reporter, so the line
 * is already in the log when the shown side reacts; events are shown as plain status texts.
 */
#include "base/logging_reporter.h"

namespace orvanta {

void LoggingReporter::showStatus(std::string_view text) {
    log_.add(text);
    shown_.showStatus(text);
}

void LoggingReporter::showPollStatus(std::string_view text) {
    log_.add(text, std::nullopt, LogKind::PollStatus);
    shown_.showPollStatus(text);
}

void LoggingReporter::showEvent(std::string_view text, std::optional<int> unit) {
    log_.addEvent(text, unit);
    shown_.showStatus(text);
}

void LoggingReporter::openMessageBox(const BoxMessage& message, std::function<void()> closed) {
    log_.add(message.text, message.unit);
    shown_.openMessageBox(message, std::move(closed));
}

}  // namespace orvanta

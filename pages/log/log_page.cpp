/*
 * Keeps the rows of a view in step with the operator's log. Changing a filter rebuilds the rows
 * through showAll, while the log's callbacks each touch at most one row, after asking whether the
 * entry is shown. oldestShown_ links the two paths: it records whether the log's oldest entry has
 * a row, so that dropping the entry removes a row only if there is one.
 */
#include "pages/log/log_page.h"

#include <system_error>
#include <utility>

namespace orvanta {

LogPage::LogPage(OperatorLog& log, Reporter& reporter, PerUnit<std::string> unitNames)
    : log_(log), reporter_(reporter), unitNames_(std::move(unitNames)) {}

std::string LogPage::line(const LogEntry& entry) const {
    return FormatLogEntry(entry, entry.unit ? std::string_view(unitNames_[*entry.unit]) : "");
}

void LogPage::InitialiseWindow(LogPageView& view) {
    if (view_ != nullptr) {
        return;
    }
    view_ = &view;
    // Fills the view before listening starts, so the callbacks find the rows they are to change,
    // and view_ is set by then.
    showAll();
    subscription_ = log_.listen(OperatorLog::Listener{
        .added = [this](const LogEntry& entry) { added(entry); },
        .repeated = [this](const LogEntry& entry,
                           std::size_t fromEnd) { repeated(entry, fromEnd); },
        .droppedOldest = [this] { droppedOldest(); },
    });
}

void LogPage::SetUnitFilter(std::optional<int> unit) {
    filter_ = unit;
    // Before the window exists the filter is only stored; InitialiseWindow then applies it.
    if (view_ != nullptr) {
        showAll();
    }
}

void LogPage::SetTakesOnly(bool takesOnly) {
    takesOnly_ = takesOnly;
    if (view_ != nullptr) {
        showAll();
    }
}

bool LogPage::shows(const LogEntry& entry) const {
    // Both filters must pass: with takes alone asked for, an entry of another kind is hidden
    // whatever its unit.
    if (takesOnly_ && entry.kind != LogKind::Take) {
        return false;
    }
    return !entry.unit || !filter_ || *entry.unit == *filter_;
}

std::vector<std::string> LogPage::ShownLines() const {
    std::vector<std::string> lines;
    for (const LogEntry& entry : log_.entries()) {
        if (shows(entry)) {
            lines.push_back(line(entry));
        }
    }
    return lines;
}

std::string LogPage::ShownText() const {
    std::string text;
    for (const std::string& line : ShownLines()) {
        text += line;
        text += '\n';
    }
    return text;
}

void LogPage::SaveAs(const std::string& path, FileCalls& calls) {
    const int error = ReplaceFile(path, ShownText(), calls);
    if (error == 0) {
        reporter_.showStatus("Log saved to " + path);
        return;
    }
    reporter_.openMessageBox(BoxMessage("Log could not be saved: " + path + ": " +
                                        std::generic_category().message(error)),
                             [] {});
}

void LogPage::showAll() {
    const auto& entries = log_.entries();
    oldestShown_ = !entries.empty() && shows(entries.front());
    view_->showLines(ShownLines());
}

void LogPage::added(const LogEntry& entry) {
    // The log already holds the new entry, so a size of 1 means it is also the oldest.
    if (log_.entries().size() == 1) {
        oldestShown_ = shows(entry);
    }
    if (shows(entry)) {
        view_->appendLine(line(entry));
    }
}

void LogPage::repeated(const LogEntry& entry, std::size_t fromEnd) {
    if (!shows(entry)) {
        return;
    }
    const auto& entries = log_.entries();
    std::size_t rowsAfter = 0;
    // Turns a distance in log entries into one in rows, as the view knows only the shown ones.
    // With 5 entries and fromEnd 2, the entry is at index 2 and indexes 3 and 4 are tested; if one
    // is hidden, the row is 1 from the last.
    for (std::size_t index = entries.size() - fromEnd; index < entries.size(); ++index) {
        rowsAfter += shows(entries[index]) ? 1 : 0;
    }
    view_->replaceLine(rowsAfter, line(entry));
}

// The log has just dropped its oldest entry, the one `oldestShown_` was about; the entry after
// it is now the oldest.
void LogPage::droppedOldest() {
    // The dropped entry can no longer be tested, hence the remembered answer.
    if (oldestShown_) {
        view_->removeFirstLine();
    }
    // Must follow the removal, which needs the old value. front() relies on the log still holding
    // an entry.
    oldestShown_ = shows(log_.entries().front());
}

}  // namespace orvanta

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/operator_log.h"
#include "base/reporter.h"
#include "settings/console_settings.h"
#include "settings/file_replacement.h"

namespace orvanta {

// The lines of the Log page, oldest at the top. Rows are counted among the lines shown.
class LogPageView {
public:
    virtual ~LogPageView() = default;
    // Shows these lines in place of all shown so far.
    virtual void showLines(const std::vector<std::string>& lines) = 0;
    virtual void appendLine(std::string_view line) = 0;
    // The line `fromEnd` rows before the last one (0: the last) now reads `line`.
    virtual void replaceLine(std::size_t fromEnd, std::string_view line) = 0;
    virtual void removeFirstLine() = 0;
};

// The Log page without its widgets: one time-stamped line for each entry of the operator's log,
// as the log keeps it (a line that came again shows its count), filtered by unit, and to the
// takes' lines alone if the operator asks; a line about a unit with a name names it beside its
// number ("Unit 3 Crane A"). A line about no unit in particular shows under every unit filter; a
// filter for a unit hides the other units' lines. The page shows no more lines than the log
// holds: when the log drops its oldest line, so does the page.
class LogPage {
public:
    LogPage(OperatorLog& log, Reporter& reporter, PerUnit<std::string> unitNames = {});

    // When the page's window is first created: shows the log so far in `view`, which must
    // outlive the page, and follows the log from then on. Later calls do nothing.
    void InitialiseWindow(LogPageView& view);

    // Shows the lines of every unit (nullopt) or of the unit with this index alone.
    void SetUnitFilter(std::optional<int> unit);
    // Shows the takes' lines alone (LogKind::Take), or every line.
    void SetTakesOnly(bool takesOnly);

    // The lines the filter shows, oldest first.
    std::vector<std::string> ShownLines() const;
    // Those lines as a text, each ending in a line feed: what Copy puts on the clipboard.
    std::string ShownText() const;
    // Save as: writes the shown text to the file at `path`, replacing it. Says where on the
    // status line, or, when it fails, in a message box with the path and the system's reason.
    void SaveAs(const std::string& path, FileCalls& calls);

private:
    bool shows(const LogEntry& entry) const;
    std::string line(const LogEntry& entry) const;
    void added(const LogEntry& entry);
    void repeated(const LogEntry& entry, std::size_t fromEnd);
    void droppedOldest();
    void showAll();

    OperatorLog& log_;
    Reporter& reporter_;
    PerUnit<std::string> unitNames_;
    LogPageView* view_ = nullptr;
    std::optional<int> filter_;
    bool takesOnly_ = false;
    // Whether the log's oldest entry is shown: when the log drops it, it is gone from there.
    bool oldestShown_ = false;
    LogSubscription subscription_;
};

}  // namespace orvanta

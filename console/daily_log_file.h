#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/operator_log.h"
#include "base/reporter.h"
#include "base/scheduler.h"
#include "console/day_files.h"

namespace orvanta {

// Where the daily log files go: $XDG_STATE_HOME/orvanta, or ~/.local/state/orvanta when
// XDG_STATE_HOME is unset, empty or not an absolute path. Nothing without either.
std::optional<std::filesystem::path> LogFileDirectory(const char* stateHome, const char* home);

// "orvanta-2026-12-16.log": the name of the day's log file.
std::string LogFileName(std::chrono::year_month_day day);
// The day a log file's name stands for, or nothing for any other name.
std::optional<std::chrono::year_month_day> LogFileDay(std::string_view fileName);
// The calendar day of a moment in local time.
std::chrono::year_month_day LocalDay(std::chrono::system_clock::time_point at);

// Keeps the operator's log in a file of the day, so that a shoot can be read back afterwards:
// each line of the log as it is added, stamped as the Log page shows it. A line that came again
// is counted in the log, not repeated; once it can no longer come again (it has left the log's
// fold window, or the file closes), a line saying how often it came and the last time follows.
// A line goes into the file of the day of its time stamp; when a day's file opens, the files
// more than kKeptDays days older are deleted. Only a regular file is written: a FIFO, a
// symbolic link, a device or a directory at a day's path is neither opened in a way that could
// wait nor followed, but a failure. Writing never waits on the disk beyond the write itself
// (nothing is synced); the first failure ends the file for this run and is said once, on the
// status line and so in the log, and the console goes on. A line is written whole or not at
// all: a write the disk cuts short is taken back.
class DailyLogFile {
public:
    static constexpr int kKeptDays = 30;

    // Writes what the log already holds, then each line as it comes. `clock` stamps the count
    // lines written on closing. The log's capacity must exceed its fold window.
    DailyLogFile(OperatorLog& log, std::filesystem::path directory, Reporter& reporter,
                 Scheduler& scheduler,
                 OperatorLog::WallClock clock = std::chrono::system_clock::now);
    DailyLogFile(const DailyLogFile&) = delete;
    DailyLogFile& operator=(const DailyLogFile&) = delete;
    // Writes the counts of the lines that were still coming again.
    ~DailyLogFile();

    // The file lines go to now, empty while none is open.
    std::filesystem::path currentPath() const { return file_.currentPath(); }
    bool failed() const { return file_.failed(); }

private:
    void writeAdded(std::size_t index);
    void writeCount(const LogEntry& entry, std::chrono::system_clock::time_point now);
    void writeLine(std::string_view line, std::chrono::system_clock::time_point at);
    void deleteExpiredFiles(std::chrono::year_month_day today);

    OperatorLog& log_;
    Reporter& reporter_;
    OperatorLog::WallClock clock_;
    DayFile file_;
    LogSubscription subscription_;
};

}  // namespace orvanta

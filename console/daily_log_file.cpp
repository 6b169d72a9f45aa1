/*
 * Mirrors the operator's log into one file per local day. The constructor writes the entries
 * already held and then listens for more; both ways go through writeAdded, which settles the count
 * of the entry leaving the fold window before it writes the new line. Lines reach the file through
 * writeLine, which picks the day from the time stamp, and the DayFile calls back into
 * deleteExpiredFiles when it opens a day's file. LogFileDay reads back the names LogFileName
 * makes, so the two must change together, or old files are no longer recognised for deletion.
 */
#include "console/daily_log_file.h"

#include <charconv>
#include <ctime>
#include <system_error>
#include <utility>
#include <vector>

#include "base/text_helpers.h"

namespace orvanta {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNamePrefix = "orvanta-";
constexpr std::string_view kNameSuffix = ".log";
// "YYYY-MM-DD"
constexpr std::size_t kDateLength = 10;

// The number written in `text`, which must be digits only.
std::optional<unsigned> Digits(std::string_view text) {
    // from_chars takes neither a sign nor leading blanks for an unsigned value, and the end check
    // refuses "1a". An empty text is an error as well.
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The line an entry gets when it is added, without the count it may have gained since.
std::string AddedLine(const LogEntry& entry) {
    LogEntry first = entry;
    first.repeats = 1;
    return FormatLogEntry(first);
}

}  // namespace

std::optional<fs::path> LogFileDirectory(const char* stateHome, const char* home) {
    // An empty path is not absolute, so it needs no test of its own and falls through to the home
    // directory.
    if (stateHome != nullptr && fs::path(stateHome).is_absolute()) {
        return fs::path(stateHome) / "orvanta";
    }
    if (home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "state" / "orvanta";
    }
    return std::nullopt;
}

std::string LogFileName(std::chrono::year_month_day day) {
    return FormatBounded("orvanta-%04d-%02u-%02u.log", static_cast<int>(day.year()),
                         static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
}

std::optional<std::chrono::year_month_day> LogFileDay(std::string_view fileName) {
    // 8 + 10 + 4 = 22 characters; with the length settled first, the fixed offsets below cannot
    // run past the date.
    if (fileName.size() != kNamePrefix.size() + kDateLength + kNameSuffix.size() ||
        !fileName.starts_with(kNamePrefix) || !fileName.ends_with(kNameSuffix)) {
        return std::nullopt;
    }
    const std::string_view date = fileName.substr(kNamePrefix.size(), kDateLength);
    const auto year = Digits(date.substr(0, 4));
    const auto month = Digits(date.substr(5, 2));
    const auto day = Digits(date.substr(8, 2));
    if (date[4] != '-' || date[7] != '-' || !year || !month || !day) {
        return std::nullopt;
    }
    const std::chrono::year_month_day parsed{std::chrono::year(static_cast<int>(*year)),
                                             std::chrono::month(*month), std::chrono::day(*day)};
    // "2026-02-30" passes every test above but is no calendar day.
    return parsed.ok() ? std::optional(parsed) : std::nullopt;
}

std::chrono::year_month_day LocalDay(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 make December 2026.
    std::tm local{};
    localtime_r(&seconds, &local);
    return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

DailyLogFile::DailyLogFile(OperatorLog& log, fs::path directory, Reporter& reporter,
                           Scheduler& scheduler, OperatorLog::WallClock clock)
    : log_(log),
      reporter_(reporter),
      clock_(std::move(clock)),
      file_(std::move(directory), LogFileName, "Log file", reporter, scheduler,
            [this](std::chrono::year_month_day day) { deleteExpiredFiles(day); }) {
    // An entry held here may have come again already: it gets its plain first line now, and its
    // count once it leaves the window or the file closes.
    for (std::size_t index = 0; index < log_.entries().size(); ++index) {
        writeAdded(index);
    }
    OperatorLog::Listener listener;
    listener.added = [this](const LogEntry&) { writeAdded(log_.entries().size() - 1); };
    subscription_ = log_.listen(std::move(listener));
}

DailyLogFile::~DailyLogFile() {
    const auto& entries = log_.entries();
    // The bound keeps the unsigned subtraction below from wrapping when the log holds fewer
    // entries than the window. Earlier entries had their counts written as they left it.
    const std::size_t stillFolding = std::min(OperatorLog::kFoldWindow, entries.size());
    const auto now = clock_();
    for (std::size_t index = entries.size() - stillFolding; index < entries.size(); ++index) {
        writeCount(entries[index], now);
    }
}

// The entry at `index` has just been added; the one the fold window has just left can no
// longer come again, so its count is final.
void DailyLogFile::writeAdded(std::size_t index) {
    const auto& entries = log_.entries();
    const LogEntry& added = entries[index];
    if (index >= OperatorLog::kFoldWindow) {
        writeCount(entries[index - OperatorLog::kFoldWindow], added.at);
    }
    writeLine(AddedLine(added), added.at);
}

void DailyLogFile::writeCount(const LogEntry& entry, std::chrono::system_clock::time_point now) {
    if (entry.repeats < 2) {
        return;
    }
    // The count line carries the time it is written, which keeps the file in time order and puts
    // the line in that day's file; the last occurrence is told from lastAt in the text.
    LogEntry summary = entry;
    summary.at = now;
    summary.repeats = 1;
    writeLine(
        FormatLogEntry(summary) + FormatBounded(" (%d times in all, the last at %s)", entry.repeats,
                                                ClockTime(entry.lastAt).c_str()),
        now);
}

void DailyLogFile::writeLine(std::string_view line, std::chrono::system_clock::time_point at) {
    std::string text(line);
    text += '\n';
    file_.append(LocalDay(at), text);
}

void DailyLogFile::deleteExpiredFiles(std::chrono::year_month_day today) {
    // Paths are gathered first and deleted afterwards, so the directory does not change under the
    // iterator.
    std::vector<fs::path> expired;
    std::error_code error;
    for (fs::directory_iterator file(file_.directory(), error), end; !error && file != end;
         file.increment(error)) {
        const auto day = LogFileDay(file->path().filename().native());
        // Age comes from the name, not the file's times, and other names are left alone. On 31
        // December the file of 1 December is 30 days older and goes; that of 2 December stays.
        if (day && std::chrono::sys_days(today) - std::chrono::sys_days(*day) >=
                       std::chrono::days(kKeptDays)) {
            expired.push_back(file->path());
        }
    }
    for (const fs::path& path : expired) {
        // remove also returns false for a file already gone, which is no error and is not
        // reported.
        if (!fs::remove(path, error) && error) {
            TracePrintf(reporter_, "Log file %s could not be deleted: %s\n", path.c_str(),
                        error.message().c_str());
        }
    }
}

}  // namespace orvanta

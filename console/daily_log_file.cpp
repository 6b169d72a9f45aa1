#include "console/daily_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Creates `directory` and every missing directory above it, each open to its owner alone.
void CreatePrivateDirectories(const fs::path& directory, std::error_code& error) {
    const fs::file_status status = fs::status(directory, error);
    if (fs::is_directory(status)) {
        error.clear();
        return;
    }
    if (status.type() != fs::file_type::not_found) {
        if (!error) {
            error = std::make_error_code(std::errc::not_a_directory);
        }
        return;
    }
    error.clear();
    const fs::path parent = directory.parent_path();
    if (!parent.empty() && parent != directory) {
        CreatePrivateDirectories(parent, error);
        if (error) {
            return;
        }
    }
    if (fs::create_directory(directory, error)) {
        fs::permissions(directory, fs::perms::owner_all, error);
    }
}

std::string SystemReason(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

// "not a regular file (a FIFO)", naming what the path holds; empty for a regular file.
std::string NotARegularFile(mode_t mode) {
    const char* kind = S_ISDIR(mode)                    ? "a directory"
                       : S_ISLNK(mode)                  ? "a symbolic link"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode)                 ? "a socket"
                                                        : "a special file";
    return S_ISREG(mode) ? std::string() : "not a regular file (" + std::string(kind) + ")";
}

// What the path itself holds when it is no regular file; empty otherwise.
std::string NotARegularFileAt(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? NotARegularFile(status.st_mode) : std::string();
}

// Checks that the file opened is a regular one and puts it back in blocking mode; empty, or
// why it is not kept.
std::string TakeOpenedFile(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return SystemReason(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return NotARegularFile(status.st_mode);
    }
    return ::fcntl(descriptor, F_SETFL, O_APPEND) == 0 ? std::string() : SystemReason(errno);
}

struct AppendingFile {
    int descriptor = -1;
    // Why there is none.
    std::string failure{};
};

// Opens the regular file at `path`, made when missing, to append to. Whatever else is there is
// refused before it is opened, because opening a device may already do something, and again
// after: the open neither follows a symbolic link nor waits for a FIFO's reader, and what it
// opened must be a regular file. The file is left in blocking mode.
AppendingFile OpenToAppend(const fs::path& path) {
    if (std::string other = NotARegularFileAt(path); !other.empty()) {
        return {-1, std::move(other)};
    }
    const int descriptor = ::open(
        path.c_str(),
        O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        const int error = errno;
        std::string other = NotARegularFileAt(path);
        return {-1, other.empty() ? SystemReason(error) : std::move(other)};
    }
    if (std::string failure = TakeOpenedFile(descriptor); !failure.empty()) {
        ::close(descriptor);
        return {-1, std::move(failure)};
    }
    return {descriptor};
}

// Takes back the `count` bytes the last writes appended; false when the file keeps them.
bool TakeBack(int descriptor, std::size_t count) {
    if (count == 0) {
        return true;
    }
    const off_t end = ::lseek(descriptor, 0, SEEK_CUR);
    return end >= static_cast<off_t>(count) &&
           ::ftruncate(descriptor, end - static_cast<off_t>(count)) == 0;
}

// Appends `text` whole or not at all: it goes to the system in one write. When the disk cuts
// that short (a full disk, a file size limit), the rest is tried again, which either ends the
// text or gives the system's reason, and on a failure what was written is taken back. Empty,
// or why the text is not in the file.
std::string AppendWhole(int descriptor, std::string_view text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
        } else if (count == 0 || errno != EINTR) {
            std::string failure = SystemReason(count == 0 ? EIO : errno);
            if (!TakeBack(descriptor, written)) {
                failure += " (a part of the line stays in the file)";
            }
            return failure;
        }
    }
    return {};
}

// The line an entry gets when it is added, without the count it may have gained since.
std::string AddedLine(const LogEntry& entry) {
    LogEntry first = entry;
    first.repeats = 1;
    return FormatLogEntry(first);
}

}  // namespace

std::optional<fs::path> LogFileDirectory(const char* stateHome, const char* home) {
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
    return parsed.ok() ? std::optional(parsed) : std::nullopt;
}

std::chrono::year_month_day LocalDay(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    return std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(local.tm_mday))};
}

DailyLogFile::DailyLogFile(OperatorLog& log, fs::path directory, Reporter& reporter,
                           Scheduler& scheduler, OperatorLog::WallClock clock)
    : log_(log),
      directory_(std::move(directory)),
      reporter_(reporter),
      scheduler_(scheduler),
      clock_(std::move(clock)) {
    for (std::size_t index = 0; index < log_.entries().size(); ++index) {
        writeAdded(index);
    }
    OperatorLog::Listener listener;
    listener.added = [this](const LogEntry&) { writeAdded(log_.entries().size() - 1); };
    subscription_ = log_.listen(std::move(listener));
}

DailyLogFile::~DailyLogFile() {
    const auto& entries = log_.entries();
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
    LogEntry summary = entry;
    summary.at = now;
    summary.repeats = 1;
    writeLine(
        FormatLogEntry(summary) + FormatBounded(" (%d times in all, the last at %s)", entry.repeats,
                                                ClockTime(entry.lastAt).c_str()),
        now);
}

void DailyLogFile::writeLine(std::string_view line, std::chrono::system_clock::time_point at) {
    if (failed_) {
        return;
    }
    const std::chrono::year_month_day day = LocalDay(at);
    if ((!file_.isOpen() || day != day_) && !openDay(day)) {
        return;
    }
    std::string text(line);
    text += '\n';
    if (const std::string failure = AppendWhole(file_.get(), text); !failure.empty()) {
        fail(path_, failure);
    }
}

bool DailyLogFile::openDay(std::chrono::year_month_day day) {
    file_.close();
    std::error_code error;
    CreatePrivateDirectories(directory_, error);
    if (error) {
        fail(directory_, error.message());
        return false;
    }
    path_ = directory_ / LogFileName(day);
    AppendingFile opened = OpenToAppend(path_);
    if (opened.descriptor < 0) {
        fail(path_, opened.failure);
        return false;
    }
    file_ = Descriptor(opened.descriptor);
    day_ = day;
    deleteExpiredFiles(day);
    return true;
}

void DailyLogFile::deleteExpiredFiles(std::chrono::year_month_day today) {
    std::vector<fs::path> expired;
    std::error_code error;
    for (fs::directory_iterator file(directory_, error), end; !error && file != end;
         file.increment(error)) {
        const auto day = LogFileDay(file->path().filename().native());
        if (day && std::chrono::sys_days(today) - std::chrono::sys_days(*day) >=
                       std::chrono::days(kKeptDays)) {
            expired.push_back(file->path());
        }
    }
    for (const fs::path& path : expired) {
        if (!fs::remove(path, error) && error) {
            TracePrintf(reporter_, "Log file %s could not be deleted: %s\n", path.c_str(),
                        error.message().c_str());
        }
    }
}

// The file is given up for this run; the operator is told once, after the log has finished
// telling its listeners about the line that failed.
void DailyLogFile::fail(const fs::path& path, const std::string& reason) {
    failed_ = true;
    file_.close();
    const std::string text = "Log file could not be written: " + path.string() + ": " + reason;
    failureReport_ = scheduler_.callAfter(std::chrono::milliseconds(0),
                                          [this, text] { reporter_.showStatus(text); });
}

DailyLogFile::Descriptor& DailyLogFile::Descriptor::operator=(Descriptor&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
}

void DailyLogFile::Descriptor::close() {
    if (isOpen()) {
        ::close(std::exchange(descriptor_, -1));
    }
}

}  // namespace orvanta

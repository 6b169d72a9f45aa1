#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/reporter.h"
#include "base/scheduler.h"

namespace orvanta {

// The care every file of the day the console keeps (the daily log, the takes file) is written
// with: only a regular file is opened, never through a symbolic link and never in a way that
// could wait (a FIFO without a reader), and a text goes in whole or not at all.

// An open file, closed with the object.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }
    void close();

private:
    int descriptor_ = -1;
};

// Creates `directory` and every missing directory above it, each open to its owner alone.
void CreatePrivateDirectories(const std::filesystem::path& directory, std::error_code& error);

struct OpenedFile {
    int descriptor = -1;
    // Why there is none.
    std::string failure{};
};

// Opens the regular file at `path`, made when missing, to append to. Whatever else is there is
// refused before it is opened, because opening a device may already do something, and again
// after: the open neither follows a symbolic link nor waits for a FIFO's reader, and what it
// opened must be a regular file. The file is left in blocking mode.
OpenedFile OpenToAppend(const std::filesystem::path& path);

// Appends `text` whole or not at all: it goes to the system in one write. When the disk cuts
// that short (a full disk, a file size limit), the rest is tried again, which either ends the
// text or gives the system's reason, and on a failure what was written is taken back. Empty,
// or why the text is not in the file.
std::string AppendWhole(int descriptor, std::string_view text);

// The whole text of the regular file at `path`, with the same care as OpenToAppend; nothing
// when there is none or it cannot be read.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path);

// The file of the day in a directory of the console's, open to its owner alone: a text goes to the
// file of its day, opened when the first text of a new day comes, whole or not at all. The first
// failure ends the file for this run and is said once on the status line ("Log file could not be
// written: <path>: <reason>"), on a later turn of the event loop, so that nothing is said while
// the caller is still telling its own listeners.
class DayFile {
public:
    using NameOfDay = std::string (*)(std::chrono::year_month_day day);
    // `what` names the file in the failure ("Log file"); `opened` is told of each day's file
    // opened, before the first text goes in.
    DayFile(std::filesystem::path directory, NameOfDay nameOf, std::string what, Reporter& reporter,
            Scheduler& scheduler, std::function<void(std::chrono::year_month_day day)> opened = {});
    DayFile(const DayFile&) = delete;
    DayFile& operator=(const DayFile&) = delete;

    // Appends `text` to the file of `day`, `header` before it when that file is still empty.
    void append(std::chrono::year_month_day day, std::string_view text,
                std::string_view header = {});

    // The file texts go to now, empty while none is open.
    std::filesystem::path currentPath() const {
        return file_.isOpen() ? path_ : std::filesystem::path();
    }
    const std::filesystem::path& directory() const { return directory_; }
    bool failed() const { return failed_; }

private:
    bool openDay(std::chrono::year_month_day day);
    void fail(const std::filesystem::path& path, const std::string& reason);

    std::filesystem::path directory_;
    NameOfDay nameOf_;
    std::string what_;
    Reporter& reporter_;
    Scheduler& scheduler_;
    std::function<void(std::chrono::year_month_day day)> opened_;
    FileDescriptor file_;
    std::filesystem::path path_;
    std::chrono::year_month_day day_{};
    bool failed_ = false;
    TimerHandle failureReport_;
};

}  // namespace orvanta

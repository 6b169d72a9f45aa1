/*
 * Opens, reads and appends to regular files, and keeps one of them open for the current day.
 * Opening goes through OpenRegularFile, which looks at the path before the open and at the
 * descriptor after it. The helpers hand failures back as text or an error code, and DayFile turns
 * the first one into a status message. DayFile::append calls openDay when no file is open or the
 * day differs; after fail has run, append does nothing.
 */
#include "console/day_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace orvanta {

namespace fs = std::filesystem;

namespace {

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
    // lstat judges a link itself, not its target. A path that cannot be looked at counts as no
    // objection, so that the open can create the file or give the reason.
    return ::lstat(path.c_str(), &status) == 0 ? NotARegularFile(status.st_mode) : std::string();
}

// Checks that the file opened is a regular one and puts it back in blocking mode; empty, or
// why it is not kept.
std::string TakeOpenedFile(int descriptor, int flags) {
    // The path may hold something else by the time it is opened, so the descriptor is what
    // decides.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return SystemReason(errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return NotARegularFile(status.st_mode);
    }
    // F_SETFL replaces the status flags, so leaving out O_NONBLOCK clears it, and O_APPEND would
    // be lost too if it were not passed again.
    return ::fcntl(descriptor, F_SETFL, flags) == 0 ? std::string() : SystemReason(errno);
}

// Opens the regular file at `path` with `flags` (O_NONBLOCK, O_NOFOLLOW and O_NOCTTY added),
// left with `flags` alone once it is known to be a regular file.
OpenedFile OpenRegularFile(const fs::path& path, int flags, int keptFlags) {
    if (std::string other = NotARegularFileAt(path); !other.empty()) {
        return {-1, std::move(other)};
    }
    const int descriptor =
        ::open(path.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        // The second lstat may overwrite errno, so it is saved first. Looking again lets the
        // message name a FIFO or link that appeared meanwhile.
        const int error = errno;
        std::string other = NotARegularFileAt(path);
        return {-1, other.empty() ? SystemReason(error) : std::move(other)};
    }
    if (std::string failure = TakeOpenedFile(descriptor, keptFlags); !failure.empty()) {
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
    // After an append the offset stands behind the bytes just written: with 30 written to a file
    // of 100 it is 130, and the file is cut back to 100.
    const off_t end = ::lseek(descriptor, 0, SEEK_CUR);
    return end >= static_cast<off_t>(count) &&
           ::ftruncate(descriptor, end - static_cast<off_t>(count)) == 0;
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // The old descriptor moves into `other` and is closed when that object goes.
    std::swap(descriptor_, other.descriptor_);
    return *this;
}

void FileDescriptor::close() {
    if (isOpen()) {
        ::close(std::exchange(descriptor_, -1));
    }
}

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
    // A path that is merely missing may have left an error set, which must not pass for a failure
    // of the steps below.
    error.clear();
    const fs::path parent = directory.parent_path();
    // The recursion ends at an existing directory, at an empty relative parent, or at the root,
    // which is its own parent.
    if (!parent.empty() && parent != directory) {
        CreatePrivateDirectories(parent, error);
        if (error) {
            return;
        }
    }
    // False without an error means the directory has appeared meanwhile; only one made here has
    // its permissions set.
    if (fs::create_directory(directory, error)) {
        fs::permissions(directory, fs::perms::owner_all, error);
    }
}

OpenedFile OpenToAppend(const fs::path& path) {
    return OpenRegularFile(path, O_WRONLY | O_CREAT | O_APPEND, O_APPEND);
}

std::string AppendWhole(int descriptor, std::string_view text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
        } else if (count == 0 || errno != EINTR) {
            // A write of 0 bytes sets no errno, so EIO stands in for it. The reason is taken
            // before TakeBack, whose calls may change errno.
            std::string failure = SystemReason(count == 0 ? EIO : errno);
            if (!TakeBack(descriptor, written)) {
                failure += " (a part of the line stays in the file)";
            }
            return failure;
        }
    }
    return {};
}

std::optional<std::string> ReadRegularFile(const fs::path& path) {
    const OpenedFile opened = OpenRegularFile(path, O_RDONLY, 0);
    if (opened.descriptor < 0) {
        return std::nullopt;
    }
    const FileDescriptor file(opened.descriptor);
    std::string text;
    std::array<char, 4096> chunk{};
    for (;;) {
        const ssize_t count = ::read(file.get(), chunk.data(), chunk.size());
        if (count > 0) {
            text.append(chunk.data(), static_cast<std::size_t>(count));
        } else if (count == 0) {
            return text;
        } else if (errno != EINTR) {
            // What was read so far is dropped: a caller gets the whole text or nothing.
            return std::nullopt;
        }
    }
}

DayFile::DayFile(fs::path directory, NameOfDay nameOf, std::string what, Reporter& reporter,
                 Scheduler& scheduler, std::function<void(std::chrono::year_month_day day)> opened)
    : directory_(std::move(directory)),
      nameOf_(nameOf),
      what_(std::move(what)),
      reporter_(reporter),
      scheduler_(scheduler),
      opened_(std::move(opened)) {}

void DayFile::append(std::chrono::year_month_day day, std::string_view text,
                     std::string_view header) {
    // Any other day, an earlier one too, switches files; appending keeps what that day's file
    // already holds.
    if (failed_ || ((!file_.isOpen() || day != day_) && !openDay(day))) {
        return;
    }
    struct stat status {};
    const bool empty = ::fstat(file_.get(), &status) == 0 && status.st_size == 0;
    // Joined into one text, the header and the first line go in together or not at all.
    const std::string whole = (empty ? std::string(header) : std::string()) + std::string(text);
    if (const std::string failure = AppendWhole(file_.get(), whole); !failure.empty()) {
        fail(path_, failure);
    }
}

bool DayFile::openDay(std::chrono::year_month_day day) {
    file_.close();
    std::error_code error;
    CreatePrivateDirectories(directory_, error);
    if (error) {
        fail(directory_, error.message());
        return false;
    }
    path_ = directory_ / nameOf_(day);
    const OpenedFile opened = OpenToAppend(path_);
    if (opened.descriptor < 0) {
        fail(path_, opened.failure);
        return false;
    }
    file_ = FileDescriptor(opened.descriptor);
    // The day is recorded only once its file is open, and before the callback runs.
    day_ = day;
    if (opened_) {
        opened_(day);
    }
    return true;
}

void DayFile::fail(const fs::path& path, const std::string& reason) {
    // Set before the report is scheduled: the status text may come back through the log as a new
    // line, which append then turns away.
    failed_ = true;
    file_.close();
    const std::string text = what_ + " could not be written: " + path.string() + ": " + reason;
    failureReport_ = scheduler_.callAfter(std::chrono::milliseconds(0),
                                          [this, text] { reporter_.showStatus(text); });
}

}  // namespace orvanta

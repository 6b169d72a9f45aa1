#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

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

// Opens the file at `path` to append to, as OpenToAppend, once its directory `directory` and
// every missing one above it are made, open to their owner alone. On a failure, `failedAt` names
// the directory or the file that failed.
struct OpenedDayFile {
    OpenedFile opened;
    std::filesystem::path failedAt{};
};
OpenedDayFile OpenInPrivateDirectory(const std::filesystem::path& directory,
                                     const std::filesystem::path& path);

// Appends `text` whole or not at all: it goes to the system in one write. When the disk cuts
// that short (a full disk, a file size limit), the rest is tried again, which either ends the
// text or gives the system's reason, and on a failure what was written is taken back. Empty,
// or why the text is not in the file.
std::string AppendWhole(int descriptor, std::string_view text);

// The whole text of the regular file at `path`, with the same care as OpenToAppend; nothing
// when there is none or it cannot be read.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path);

}  // namespace orvanta

#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace orvanta {

// How much one read of the settings may take: far above any real settings file, low enough
// that a file reporting itself as empty but reading without end (/proc/self/pagemap), or many
// includes of a large file, end quickly.
struct SettingsReadLimits {
    std::size_t perFile = std::size_t{1} << 20;
    std::size_t total = std::size_t{16} << 20;
};

// The bytes one read of the settings has left, shared by the settings file and its includes.
class SettingsReadBudget {
public:
    explicit SettingsReadBudget(SettingsReadLimits limits) : limits_(limits) {}

    const SettingsReadLimits& limits() const { return limits_; }
    // What the next file may take: its own limit, or less once the total runs short.
    std::size_t allowance() const;
    bool limitedByTotal() const { return limits_.total - used_ < limits_.perFile; }
    void spend(std::size_t bytes) { used_ += bytes; }

private:
    SettingsReadLimits limits_;
    std::size_t used_ = 0;
};

// Why reading one settings file stopped.
enum class SettingsFileEnd {
    Whole,       // the end of the file
    FileLimit,   // the file has more than its limit
    TotalLimit,  // the read as a whole reached its total
    WouldBlock,  // the file had no bytes ready and would have made the read wait
    ReadError,   // the system reported an error (errorNumber)
};

struct SettingsFileBytes {
    std::string bytes;
    SettingsFileEnd end = SettingsFileEnd::Whole;
    int errorNumber = 0;
};

// An open file, closed with the object.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;

    int descriptor() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }
    // Closes the file now; returns 0 or the system's error number.
    int close();

private:
    int descriptor_ = -1;
};

// What a file of this mode is when it is no plain file, for the operator: "a directory",
// "a FIFO", "a device", "a socket" or "a special file"; null for a plain file.
const char* OtherFileKind(mode_t mode);

struct OpenedSettingsFile {
    FileHandle file;
    int errorNumber = 0;
    // What the path names instead of a plain file: "a directory", "a FIFO", "a device",
    // "a socket"; null for a plain file and for a path that could not be looked at.
    const char* otherKind = nullptr;

    // "is a FIFO, not a settings file" for a path naming no plain file; empty otherwise.
    std::string notASettingsFile() const;
};

// Opens a plain file for reading without ever waiting: a directory gives EISDIR, anything else
// that is not a plain file (a device, a FIFO) EINVAL, with what it is, before it is opened, and
// again after, so that a file swapped in between is refused too. Symbolic links are followed.
// The file is open in non-blocking mode.
OpenedSettingsFile OpenSettingsFile(const std::string& path);

// Reads an open file from its current position until its end, the budget's allowance, or a
// read that would have to wait, and spends what it keeps. The budget's file allowance is kept
// whole: a file of exactly that size ends as Whole. At most one chunk of 64 KiB beyond the
// allowance is read from the system.
SettingsFileBytes ReadSettingsFileBytes(int descriptor, SettingsReadBudget& budget);

// Without the partial line at its end: after a read that stopped early, that line is cut.
void DropUnfinishedLine(std::string& bytes);

}  // namespace orvanta

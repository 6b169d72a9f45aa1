#include "settings/settings_file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <utility>

namespace orvanta {

namespace {

// A power of two, so that reads suit files that take only multiples of a record size.
constexpr std::size_t kReadChunk = std::size_t{64} * 1024;

// The file refused for what it is, or nothing for a plain file.
std::optional<OpenedSettingsFile> RefusalOf(const struct stat& status) {
    const char* kind = OtherFileKind(status.st_mode);
    if (kind == nullptr) {
        return std::nullopt;
    }
    return OpenedSettingsFile{{}, S_ISDIR(status.st_mode) ? EISDIR : EINVAL, kind};
}

}  // namespace

const char* OtherFileKind(mode_t mode) {
    if (S_ISREG(mode)) {
        return nullptr;
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return S_ISSOCK(mode) ? "a socket" : "a special file";
}

std::size_t SettingsReadBudget::allowance() const {
    return std::min(limits_.perFile, limits_.total - used_);
}

FileHandle::~FileHandle() {
    close();
}

int FileHandle::close() {
    if (!isOpen()) {
        return 0;
    }
    const int result = ::close(std::exchange(descriptor_, -1));
    return result == 0 ? 0 : errno;
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
}

OpenedSettingsFile OpenSettingsFile(const std::string& path) {
    if (path.empty()) {
        return {{}, ENOENT};
    }
    // Refused before opening, because opening some devices already does something.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (std::optional<OpenedSettingsFile> refusal = RefusalOf(status)) {
            return std::move(*refusal);
        }
    }
    FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        return {{}, errno};
    }
    if (::fstat(file.descriptor(), &status) != 0) {
        return {{}, errno};
    }
    if (std::optional<OpenedSettingsFile> refusal = RefusalOf(status)) {
        return std::move(*refusal);
    }
    return {std::move(file), 0};
}

std::string OpenedSettingsFile::notASettingsFile() const {
    return otherKind == nullptr ? std::string()
                                : "is " + std::string(otherKind) + ", not a settings file";
}

SettingsFileBytes ReadSettingsFileBytes(int descriptor, SettingsReadBudget& budget) {
    const std::size_t allowance = budget.allowance();
    SettingsFileBytes result;
    std::array<char, kReadChunk> chunk{};
    // Whole chunks, whatever the allowance: some files refuse reads of other sizes
    // (/proc/self/pagemap reads in multiples of 8 bytes). Reading beyond the allowance tells a
    // file of exactly that size from a larger one.
    while (result.bytes.size() <= allowance) {
        const ssize_t count = ::read(descriptor, chunk.data(), chunk.size());
        if (count > 0) {
            result.bytes.append(chunk.data(), static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            result.end = SettingsFileEnd::WouldBlock;
            break;
        } else if (errno != EINTR) {
            result.end = SettingsFileEnd::ReadError;
            result.errorNumber = errno;
            break;
        }
    }
    if (result.bytes.size() > allowance) {
        result.bytes.resize(allowance);
        result.end =
            budget.limitedByTotal() ? SettingsFileEnd::TotalLimit : SettingsFileEnd::FileLimit;
    }
    budget.spend(result.bytes.size());
    return result;
}

void DropUnfinishedLine(std::string& bytes) {
    const std::size_t lastLineEnd = bytes.find_last_of("\r\n");
    bytes.resize(lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
}

}  // namespace orvanta

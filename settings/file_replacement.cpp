#include "settings/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "settings/settings_file_bytes.h"

namespace orvanta {

namespace {

constexpr int kTemporaryNameAttempts = 16;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

FileReplacement SystemFailure(int errorNumber) {
    return {errorNumber, std::system_category().message(errorNumber)};
}

std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & kPermissionBits));
    return text;
}

struct TemporaryFile {
    FileHandle file;
    std::filesystem::path path;
    int errorNumber = 0;
};

// A new file beside `target`, named after it, that nothing else has opened.
TemporaryFile CreateTemporaryBeside(const std::filesystem::path& target) {
    std::random_device random;
    TemporaryFile temporary;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        temporary.path = target;
        temporary.path.replace_filename("." + target.filename().string() + ".saving-" +
                                        std::to_string(random()));
        temporary.file = FileHandle(
            ::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
        if (temporary.file.isOpen()) {
            temporary.errorNumber = 0;
            return temporary;
        }
        temporary.errorNumber = errno;
        if (errno != EEXIST) {
            break;
        }
    }
    return temporary;
}

int WriteAll(FileCalls& calls, int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = calls.write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR) {
            return errno;
        }
        bytes.remove_prefix(written < 0 ? 0 : static_cast<std::size_t>(written));
    }
    return 0;
}

// The file replaced, as it was found before the replacement.
struct ReplacedFile {
    // The file `path` names, its symbolic links followed; `path` itself when it names none yet.
    std::filesystem::path path;
    // Its status, when there is a file.
    std::optional<struct stat> status;
    // Why `path` may not be replaced, when it is a symbolic link that leads to no file: a new
    // file in its place would drop the link.
    std::optional<FileReplacement> linkLeadingNowhere;
};

std::optional<FileReplacement> LinkLeadingNowhere(const std::string& path,
                                                  const std::error_code& following) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return std::nullopt;
    }
    std::error_code ignored;
    const std::string named = std::filesystem::read_symlink(path, ignored).string();
    return FileReplacement{following.value(),
                           "is a symbolic link to \"" + named + "\", which " +
                               (following == std::errc::no_such_file_or_directory
                                    ? std::string("does not exist")
                                    : "cannot be followed: " + following.message())};
}

ReplacedFile FindReplacedFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) {
        return {path, std::nullopt, LinkLeadingNowhere(path, error)};
    }
    ReplacedFile file{resolved, std::nullopt, std::nullopt};
    struct stat status {};
    if (::stat(file.path.c_str(), &status) == 0) {
        file.status = status;
    }
    return file;
}

// Why the file may not be replaced. A rename would put a plain file in the place of a device or
// a FIFO, even of /dev/null. Renaming needs only the directory's permission; the file's own says
// whether it may change. A file no one may write stays as it is even for a user the
// system lets write anything.
std::optional<FileReplacement> Refusal(const ReplacedFile& file) {
    if (!file.status) {
        return file.linkLeadingNowhere;
    }
    const mode_t mode = file.status->st_mode;
    if (const char* kind = OtherFileKind(mode)) {
        return FileReplacement{S_ISDIR(mode) ? EISDIR : EINVAL,
                               "is " + std::string(kind) + ", not a plain file"};
    }
    if ((mode & kWriteBits) == 0) {
        return FileReplacement{EACCES, "is read-only (mode " + ModeText(mode) + ")"};
    }
    if (::faccessat(AT_FDCWD, file.path.c_str(), W_OK, AT_EACCESS) != 0) {
        return FileReplacement{EACCES,
                               "is not writable by this user (mode " + ModeText(mode) + ")"};
    }
    return std::nullopt;
}

// The old file's permissions, when there is one.
int KeepPermissions(int descriptor, const ReplacedFile& file) {
    if (!file.status) {
        return 0;
    }
    return ::fchmod(descriptor, file.status->st_mode & kPermissionBits) == 0 ? 0 : errno;
}

int WriteAndSync(FileCalls& calls, int descriptor, const ReplacedFile& file,
                 std::string_view bytes) {
    if (const int error = WriteAll(calls, descriptor, bytes)) {
        return error;
    }
    if (const int error = KeepPermissions(descriptor, file)) {
        return error;
    }
    return calls.fsync(descriptor) == 0 ? 0 : errno;
}

// The rename itself reaches the disk with the directory.
void SyncDirectory(FileCalls& calls, const std::filesystem::path& directory) {
    const FileHandle handle(
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.isOpen()) {
        calls.fsync(handle.descriptor());
    }
}

}  // namespace

ssize_t FileCalls::write(int descriptor, const void* bytes, std::size_t count) {
    return ::write(descriptor, bytes, count);
}

int FileCalls::fsync(int descriptor) {
    return ::fsync(descriptor);
}

int FileCalls::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

FileCalls& SystemFileCalls() {
    static FileCalls calls;
    return calls;
}

FileReplacement ReplaceFileWithReason(const std::string& path, std::string_view bytes,
                                      FileCalls& calls) {
    const ReplacedFile file = FindReplacedFile(path);
    if (std::optional<FileReplacement> refusal = Refusal(file)) {
        return std::move(*refusal);
    }
    TemporaryFile temporary = CreateTemporaryBeside(file.path);
    if (!temporary.file.isOpen()) {
        return SystemFailure(temporary.errorNumber);
    }
    int error = WriteAndSync(calls, temporary.file.descriptor(), file, bytes);
    const int closeError = temporary.file.close();
    error = error != 0 ? error : closeError;
    if (error == 0 && calls.rename(temporary.path.c_str(), file.path.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.path.c_str());
        return SystemFailure(error);
    }
    SyncDirectory(calls, file.path.parent_path());
    return {};
}

int ReplaceFile(const std::string& path, std::string_view bytes, FileCalls& calls) {
    return ReplaceFileWithReason(path, bytes, calls).errorNumber;
}

}  // namespace orvanta

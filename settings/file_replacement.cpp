#include "settings/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "base/text_helpers.h"
#include "settings/settings_file_bytes.h"

namespace orvanta {

namespace {

constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

FileReplacement SystemFailure(int errorNumber) {
    return {errorNumber, std::system_category().message(errorNumber)};
}

// "(mode 0444)"
std::string ModeText(mode_t mode) {
    return FormatBounded("(mode %04o)", static_cast<unsigned>(mode & kPermissionBits));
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

// Renaming needs only the directory's permission; the file's own says whether it may change.
// A file no one may write stays as it is even for a user the system lets write anything.
std::optional<FileReplacement> WriteRefusal(const ReplacedFile& file) {
    const mode_t mode = file.status->st_mode;
    if ((mode & kWriteBits) == 0) {
        return FileReplacement{EACCES, "is read-only " + ModeText(mode)};
    }
    if (::faccessat(AT_FDCWD, file.path.c_str(), W_OK, AT_EACCESS) != 0) {
        return FileReplacement{EACCES, "is not writable by this user " + ModeText(mode)};
    }
    return std::nullopt;
}

// Why the file may not be replaced. A rename would put a plain file in the place of a device or
// a FIFO, even of /dev/null. A file of several hard links is refused rather than rewritten in
// place, which a crash or a full disk could cut: the new file would be this name's alone.
std::optional<FileReplacement> Refusal(const ReplacedFile& file) {
    if (!file.status) {
        return file.linkLeadingNowhere;
    }
    const struct stat& status = *file.status;
    if (const char* kind = OtherFileKind(status.st_mode)) {
        return FileReplacement{S_ISDIR(status.st_mode) ? EISDIR : EINVAL,
                               "is " + std::string(kind) + ", not a plain file"};
    }
    if (std::optional<FileReplacement> refusal = WriteRefusal(file)) {
        return refusal;
    }
    if (status.st_nlink > 1) {
        return FileReplacement{EMLINK, "has " + std::to_string(status.st_nlink) +
                                           " hard links, which a new file in its place would "
                                           "split"};
    }
    return std::nullopt;
}

// The old file's owner, group and permissions, given to the new one before anything is written
// into it. The owner comes first, since changing it clears the set-user-ID and set-group-ID
// bits. A user the system does not let give files away is refused where the owner or the group
// would change.
FileReplacement KeepOwnerAndPermissions(int descriptor, const ReplacedFile& file) {
    if (!file.status) {
        return {};
    }
    const struct stat& old = *file.status;
    struct stat created {};
    if (::fstat(descriptor, &created) != 0) {
        return SystemFailure(errno);
    }
    const bool sameOwner = created.st_uid == old.st_uid;
    if ((!sameOwner || created.st_gid != old.st_gid) &&
        ::fchown(descriptor, old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM) {
            return SystemFailure(errno);
        }
        const std::string savedAs = "; saving it as uid " + std::to_string(created.st_uid);
        return {EPERM, sameOwner ? "is in group gid " + std::to_string(old.st_gid) + savedAs +
                                       " would change its group"
                                 : "belongs to uid " + std::to_string(old.st_uid) + savedAs +
                                       " would change its owner"};
    }
    if (::fchmod(descriptor, old.st_mode & kPermissionBits) != 0) {
        return SystemFailure(errno);
    }
    return {};
}

// The rename itself reaches the disk with the directory.
void SyncDirectory(const std::filesystem::path& directory) {
    const FileHandle handle(
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.isOpen()) {
        ::fsync(handle.descriptor());
    }
}

}  // namespace

FileReplacement ReplaceFileWithReason(const std::string& path, std::string_view bytes,
                                      FileCalls& calls) {
    const ReplacedFile file = FindReplacedFile(path);
    if (std::optional<FileReplacement> refusal = Refusal(file)) {
        return std::move(*refusal);
    }
    FileReplacement result = calls.writeWhole(file.path.string(), bytes, [&file](int descriptor) {
        return KeepOwnerAndPermissions(descriptor, file);
    });
    if (result.replaced()) {
        SyncDirectory(file.path.parent_path());
    }
    return result;
}

int ReplaceFile(const std::string& path, std::string_view bytes, FileCalls& calls) {
    return ReplaceFileWithReason(path, bytes, calls).errorNumber;
}

}  // namespace orvanta

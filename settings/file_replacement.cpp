#include "settings/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "settings/settings_file_bytes.h"

namespace orvanta {

namespace {

constexpr int kTemporaryNameAttempts = 16;
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 07777;

// The file a path names, its symbolic links followed; the path itself when it names none yet.
std::filesystem::path ResolvedTarget(const std::string& path) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? std::filesystem::path(path) : target;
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

// The old file's permissions, when there is one.
int KeepPermissions(int descriptor, const std::filesystem::path& target) {
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0) {
        return 0;
    }
    return ::fchmod(descriptor, status.st_mode & kPermissionBits) == 0 ? 0 : errno;
}

int WriteAndSync(FileCalls& calls, int descriptor, const std::filesystem::path& target,
                 std::string_view bytes) {
    if (const int error = WriteAll(calls, descriptor, bytes)) {
        return error;
    }
    if (const int error = KeepPermissions(descriptor, target)) {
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

int ReplaceFile(const std::string& path, std::string_view bytes, FileCalls& calls) {
    const std::filesystem::path target = ResolvedTarget(path);
    TemporaryFile temporary = CreateTemporaryBeside(target);
    if (!temporary.file.isOpen()) {
        return temporary.errorNumber;
    }
    int error = WriteAndSync(calls, temporary.file.descriptor(), target, bytes);
    const int closeError = temporary.file.close();
    error = error != 0 ? error : closeError;
    if (error == 0 && calls.rename(temporary.path.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.path.c_str());
        return error;
    }
    SyncDirectory(calls, target.parent_path());
    return 0;
}

}  // namespace orvanta

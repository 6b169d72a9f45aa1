#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvanta {

struct FileReplacement;

// Writes a whole file in the place of another, atomically: the program's is QSaveFile
// (platform/qt_save_file.h), and a test's may fail where it likes.
class FileCalls {
public:
    // Given the new file's descriptor before any byte goes into it; what it returns that is no
    // success ends the write, and the old file stays.
    using Prepare = std::function<FileReplacement(int descriptor)>;

    virtual ~FileCalls() = default;
    // Puts `bytes` at `path` (a plain file's own path, or none yet) whole or not at all: written
    // beside it, synced to disk and renamed over it. On a failure nothing of the new file stays.
    virtual FileReplacement writeWhole(const std::string& path, std::string_view bytes,
                                       const Prepare& prepare) = 0;
};

// How replacing a file ended.
struct FileReplacement {
    // 0 when the file was replaced; otherwise the system's error number of the step that
    // failed, or the one that stands for what refused the replacement.
    int errorNumber = 0;
    // The system's description of the error, or what about the file refused the replacement.
    std::string reason{};

    bool replaced() const { return errorNumber == 0; }
};

// Replaces the file at `path` with `bytes`, or creates it, through `calls` (FileCalls::
// writeWhole), so that `path` holds its old contents or the new ones, never a part of them; the
// directory is synced after the rename. A symbolic link is followed:
// the file it names is replaced; a link that leads to no file is refused (ENOENT, or the error
// that stops following it) and kept. The file keeps its owner, group and permissions; a new
// one gets 0666 less the umask. Refused and left as they are: anything but a plain file
// (EINVAL; EISDIR for a directory), a file this user may not write (EACCES), also where the
// directory would let the rename through, a file without any write permission, even for a user
// the system lets write anything, a file of more than one hard link (EMLINK), which the rename
// would split, and a file whose owner or group this user may not give the new one (EPERM).
FileReplacement ReplaceFileWithReason(const std::string& path, std::string_view bytes,
                                      FileCalls& calls);

// As ReplaceFileWithReason: 0, or the error number alone.
int ReplaceFile(const std::string& path, std::string_view bytes, FileCalls& calls);

}  // namespace orvanta

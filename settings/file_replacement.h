#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta {

// The system calls that put a new file in place, virtual so that a test can make any of them
// fail.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual ssize_t write(int descriptor, const void* bytes, std::size_t count);
    virtual int fsync(int descriptor);
    virtual int rename(const char* from, const char* to);
};

// The calls as the system makes them.
FileCalls& SystemFileCalls();

// How replacing a file ended.
struct FileReplacement {
    // 0 when the file was replaced; otherwise the system's error number of the step that
    // failed, or the one that stands for what refused the replacement.
    int errorNumber = 0;
    // The system's description of the error, or what about the file refused the replacement.
    std::string reason{};

    bool replaced() const { return errorNumber == 0; }
};

// Replaces the file at `path` with `bytes`, or creates it: the bytes are written to a
// temporary file in the same directory, synced to disk and renamed over `path`, so that `path`
// holds its old contents or the new ones, never a part of them. A symbolic link is followed:
// the file it names is replaced; a link that leads to no file is refused (ENOENT, or the error
// that stops following it) and kept. The file keeps its owner, group and permissions; a new
// one gets 0666 less the umask. Refused and left as they are: anything but a plain file
// (EINVAL; EISDIR for a directory), a file this user may not write (EACCES), also where the
// directory would let the rename through, a file without any write permission, even for a user
// the system lets write anything, a file of more than one hard link (EMLINK), which the rename
// would split, and a file whose owner or group this user may not give the new one (EPERM). On a
// failure the temporary file is removed.
FileReplacement ReplaceFileWithReason(const std::string& path, std::string_view bytes,
                                      FileCalls& calls);

// As ReplaceFileWithReason: 0, or the error number alone.
int ReplaceFile(const std::string& path, std::string_view bytes, FileCalls& calls);

}  // namespace orvanta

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

// Replaces the file at `path` with `bytes`, or creates it: the bytes are written to a
// temporary file in the same directory, synced to disk and renamed over `path`, so that `path`
// holds its old contents or the new ones, never a part of them. A symbolic link is followed:
// the file it names is replaced. The file keeps its permissions; a new one gets 0666 less the
// umask. Returns 0, or the system's error number of the step that failed, after removing the
// temporary file.
int ReplaceFile(const std::string& path, std::string_view bytes, FileCalls& calls);

}  // namespace orvanta

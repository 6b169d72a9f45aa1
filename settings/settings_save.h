#pragma once

#include <span>
#include <string>

#include "settings/file_replacement.h"

namespace orvanta {

// A value to keep under a key.
struct SettingAssignment {
    std::string key;
    std::string value;
};

struct SettingsSaveResult {
    // The settings file written, or the one that could not be.
    std::string path;
    // 0 when the file was written; otherwise the system's error number, or EINVAL for a value
    // a settings line cannot hold.
    int errorNumber = 0;
    // The system's description of the error, which value a settings line cannot hold, or what
    // about the file refused it (see ReplaceFileWithReason).
    std::string reason{};

    bool saved() const { return errorNumber == 0; }
};

// Writes the assignments into the settings file at `path` so that reading it gives each key
// its value, keeping the file as written: comments, blank lines, the order of lines, line
// endings, unknown keys, include lines and every byte the reader does not take (after a NUL in
// a line, after a byte 255) stay. A key the file sets itself, where it is last set, is changed
// in place (the rest of its line, a remark, stays); should that line no longer read back
// (longer than 255 characters), it stays whole as a comment, the key and value on a new line
// right after it. A key last set in an included file is written on a new line just after the
// include line that reads it, which then overrides it; any other key is added at the end of
// what is read (before a byte 255). New lines take the file's first line ending. Without a
// file, a new one is made holding the assignments. The file is replaced atomically (see
// ReplaceFileWithReason): on any failure, and for a file this user may not write, it is left as
// it was. A file that a read would cut at a limit, or that is no plain file, is not saved. The
// keys must differ from one another, letter case aside.
SettingsSaveResult SaveSettings(const std::string& path,
                                std::span<const SettingAssignment> assignments, FileCalls& calls);

}  // namespace orvanta

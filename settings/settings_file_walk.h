#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/reporter.h"
#include "settings/settings_file_bytes.h"
#include "settings/settings_line_reader.h"
#include "settings/settings_problems.h"

namespace orvanta {

// How deep include lines may nest below the settings file.
inline constexpr int kMaxIncludeDepth = 8;
// How many include files one read may open in all; it keeps files that include one another
// several times over from multiplying into millions of reads.
inline constexpr int kMaxIncludeFiles = 64;

// Where a settings line was read.
struct SettingsLineAt {
    // The file as the reader names it: the settings file's name or an include line's path.
    const std::string& path;
    const SettingsLine& line;
    // 0 in the settings file itself, 1 in a file it includes, and so on.
    int depth = 0;
};

// Is shown the lines of a settings file and its includes in the order they are read.
class SettingsLineVisitor {
public:
    virtual ~SettingsLineVisitor() = default;
    // A setting line: a line starting with "*" that is not an include line. Returns the
    // problem it is, as one sentence for the operator, or nothing.
    virtual std::optional<std::string> setting(const SettingsLineAt& at, const std::string& key,
                                               const std::string& value) = 0;
    // An include line, before the file it names is read.
    virtual void include(const SettingsLineAt&) {}
};

// One read of a settings file and, in place of their include lines, of the files it includes
// (paths relative to the working directory). Traces what the reader traces, and collects the
// problems with their files and lines: those the visitor reports, setting lines cut at 255
// characters, includes that cannot be read, files ended by a byte 255 and files cut by the
// limits. No read ever waits
// for a file, and the read takes no more bytes than the limits allow; reaching the total ends
// the whole read.
class SettingsFileWalk {
public:
    SettingsFileWalk(Reporter& reporter, SettingsLineVisitor& visitor, SettingsReadLimits limits)
        : reporter_(reporter), visitor_(visitor), budget_(limits) {}

    // Reads the file at `path` as the settings file; false, traced, when it cannot be opened,
    // and a problem too as `unopened` says. A path naming no plain file is always a problem,
    // naming what it is.
    bool walkFile(const std::string& path, UnopenedSettingsFile unopened);
    // Reads `bytes` as the settings file named `name`; they count against the limits.
    void walkBytes(std::string_view bytes, const std::string& name);

    SettingsProblems takeProblems() { return std::move(problems_); }
    // Whether the read ended at the total limit, before the end of the settings file.
    bool reachedTotal() const { return stopped_; }

private:
    void readBytes(std::string_view bytes, const std::string& path);
    void readOpenFile(int descriptor, const std::string& path);
    void readLine(const SettingsLineAt& at);
    void readInclude(const SettingsLineAt& at, const std::string& path);
    bool mayOpenInclude(const SettingsLineAt& at, const std::string& path);
    void noteCut(const SettingsLineAt& at, std::string_view key);
    void noteEndByte(const std::string& path, int line);
    void noteEarlyEnd(const SettingsFileBytes& read, const std::string& path);
    void addProblem(const std::string& path, int line, std::string description);

    Reporter& reporter_;
    SettingsLineVisitor& visitor_;
    SettingsReadBudget budget_;
    SettingsProblems problems_;
    bool stopped_ = false;
    int depth_ = 0;
    int includesOpened_ = 0;
};

}  // namespace orvanta

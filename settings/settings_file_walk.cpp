/*
 * Reads settings line by line into a visitor and goes down into each include file where its line
 * stands. Both public ways in lead to readBytes, which hands each line to readLine; an include
 * line comes back to readBytes through readInclude and readOpenFile, one level deeper. The budget,
 * the include count and the stop flag are shared by all levels and not reset, so one object serves
 * one read. Trouble in an include file does not end the files above it, unless the total is
 * reached.
 */
#include "settings/settings_file_walk.h"

#include <system_error>
#include <utility>

#include "base/text_helpers.h"
#include "settings/settings_line_syntax.h"

namespace orvanta {

namespace {

std::string SystemReason(int errorNumber) {
    return std::system_category().message(errorNumber);
}

std::string IncludeOpeningProblem(const std::string& path, const OpenedSettingsFile& opened) {
    if (path.empty()) {
        return "include line without a file name";
    }
    const std::string notASettingsFile = opened.notASettingsFile();
    return "include file \"" + path + "\" " +
           (notASettingsFile.empty() ? "could not be opened: " + SystemReason(opened.errorNumber)
                                     : notASettingsFile);
}

}  // namespace

bool SettingsFileWalk::walkFile(const std::string& path, UnopenedSettingsFile unopened) {
    const OpenedSettingsFile opened = OpenSettingsFile(path);
    if (opened.file.isOpen()) {
        // The result tells only that the file was opened: a read error or limit met from here on
        // becomes a problem and still gives true.
        readOpenFile(opened.file.descriptor(), path);
        return true;
    }
    const std::string notASettingsFile = opened.notASettingsFile();
    if (notASettingsFile.empty()) {
        TracePrintf(reporter_, "Resource file %s could not be opened - does not exist?",
                    path.c_str());
        if (unopened == UnopenedSettingsFile::Problem) {
            addProblem(path, 0,
                       "could not be opened: " + SystemReason(opened.errorNumber) +
                           " - the defaults are used");
        }
        return false;
    }
    TracePrintf(reporter_, "Resource file %s %s\n", path.c_str(), notASettingsFile.c_str());
    addProblem(path, 0, notASettingsFile + " - the defaults are used");
    return false;
}

void SettingsFileWalk::walkBytes(std::string_view bytes, const std::string& name) {
    // ReadSettingsFileBytes charges the files the walk opens; these bytes do not pass through it,
    // so they are charged here and leave less for the includes.
    budget_.spend(bytes.size());
    readBytes(bytes, name);
}

void SettingsFileWalk::readBytes(std::string_view bytes, const std::string& path) {
    TracePrintf(reporter_, "Reading resource: %s\n", path.c_str());
    SettingsLineReader lines(bytes);
    SettingsLine line;
    // An include line can set the flag, and each level above then leaves its loop here before
    // taking another line. The visitor gets references to `path` and `line`, good only during the
    // call, and the line's views point into `bytes`.
    while (!stopped_ && lines.ReadSettingsLine(line)) {
        readLine({.path = path, .line = line, .depth = depth_});
    }
    noteEndByte(path, lines.endByteLine());
}

void SettingsFileWalk::readOpenFile(int descriptor, const std::string& path) {
    SettingsFileBytes contents = ReadSettingsFileBytes(descriptor, budget_);
    // A cut inside "*Port:8080" could leave "*Port:80", which would pass for a complete setting.
    // Only the partial line goes; the whole lines before it are still used.
    if (contents.end != SettingsFileEnd::Whole) {
        DropUnfinishedLine(contents.bytes);
    }
    readBytes(contents.bytes, path);
    // Must follow readBytes: at the total limit it sets stopped_, which would otherwise keep the
    // lines that did fit from being read.
    noteEarlyEnd(contents, path);
}

void SettingsFileWalk::readLine(const SettingsLineAt& at) {
    // SplitSettingLine needs the star to be sure of a first piece. A line with a blank before its
    // star is passed over without a problem.
    if (!at.line.text.starts_with('*')) {
        return;
    }
    const SettingLineParts parts = SplitSettingLine(at.line.text);
    noteCut(at, parts.key);
    if (IsIncludeKey(parts.key)) {
        readInclude(at, IncludePath(parts));
        return;
    }
    if (std::optional<std::string> problem =
            visitor_.setting(at, std::string(parts.key), SettingValue(parts))) {
        addProblem(at.path, at.line.number, std::move(*problem));
    }
}

void SettingsFileWalk::readInclude(const SettingsLineAt& at, const std::string& path) {
    // Comes before the checks, so the visitor also hears of include lines that are then skipped,
    // and knows the line before a setting from its file arrives; LastOccurrences needs that order.
    visitor_.include(at);
    if (!mayOpenInclude(at, path)) {
        return;
    }
    const OpenedSettingsFile opened = OpenSettingsFile(path);
    if (!opened.file.isOpen()) {
        TracePrintf(reporter_, "Could not open ini file %s, code %d\n", path.c_str(),
                    opened.errorNumber);
        addProblem(at.path, at.line.number, IncludeOpeningProblem(path, opened));
        return;
    }
    // Counts opened files only and never goes down, while depth_ returns to its value for the next
    // line of the including file. Each level keeps its file open meanwhile, at most nine with the
    // settings file.
    ++includesOpened_;
    ++depth_;
    readOpenFile(opened.file.descriptor(), path);
    --depth_;
}

bool SettingsFileWalk::mayOpenInclude(const SettingsLineAt& at, const std::string& path) {
    // An include line at depth 7 is followed and its file read at depth 8, where include lines are
    // skipped. A small file that includes itself once is read nine times, then gives one problem.
    if (depth_ >= kMaxIncludeDepth) {
        TracePrintf(reporter_, "Include %s nested too deep, skipped\n", path.c_str());
        addProblem(at.path, at.line.number,
                   FormatBounded("include file \"%s\" skipped: includes nest more than %d deep",
                                 path.c_str(), kMaxIncludeDepth));
        return false;
    }
    // The depth limit alone would let a small file with two lines including itself be opened 2 + 4
    // + ... + 256 = 510 times.
    if (includesOpened_ >= kMaxIncludeFiles) {
        TracePrintf(reporter_, "Include %s skipped, too many include files\n", path.c_str());
        addProblem(at.path, at.line.number,
                   FormatBounded("include file \"%s\" skipped: more than %d include files",
                                 path.c_str(), kMaxIncludeFiles));
        return false;
    }
    return true;
}

// A setting line longer than the limit is read with its first 255 characters.
void SettingsFileWalk::noteCut(const SettingsLineAt& at, std::string_view key) {
    if (!at.line.cut) {
        return;
    }
    TracePrintf(reporter_,
                "RESOURCE: Line %d of %s is longer than %zu characters - the rest is skipped\n",
                at.line.number, at.path.c_str(), kSettingsLineLimit);
    // The key is a view into the line with no NUL at its end, so its length is passed too.
    addProblem(at.path, at.line.number,
               FormatBounded("%.*s: line longer than %zu characters - the rest is skipped",
                             static_cast<int>(key.size()), key.data(), kSettingsLineLimit));
}

// A byte 255 ends the file wherever it stands, also in a comment (Latin-1's small y with
// diaeresis), so the operator is told where the lines after it were lost.
void SettingsFileWalk::noteEndByte(const std::string& path, int line) {
    if (line == 0) {
        return;
    }
    TracePrintf(reporter_, "Resource file %s ends at a byte 0xFF on line %d\n", path.c_str(), line);
    addProblem(path, line, "byte 0xFF ends the file here - nothing after it is read");
}

void SettingsFileWalk::noteEarlyEnd(const SettingsFileBytes& read, const std::string& path) {
    const char* name = path.c_str();
    const std::size_t perFile = budget_.limits().perFile;
    const std::size_t total = budget_.limits().total;
    switch (read.end) {
        case SettingsFileEnd::Whole:
            return;
        case SettingsFileEnd::FileLimit:
            TracePrintf(reporter_,
                        "Resource file %s is larger than %zu bytes - the rest is not read\n", name,
                        perFile);
            addProblem(path, 0,
                       FormatBounded("file larger than %zu bytes - the rest is not read", perFile));
            return;
        case SettingsFileEnd::TotalLimit:
            TracePrintf(reporter_,
                        "Resource file %s not read to its end: the settings files reached %zu "
                        "bytes - the rest is not read\n",
                        name, total);
            addProblem(path, 0,
                       FormatBounded("the settings files reached %zu bytes in all - the rest is "
                                     "not read",
                                     total));
            // Only this end sets the flag: an include file over its own limit loses its own rest,
            // and the including file goes on.
            stopped_ = true;
            return;
        case SettingsFileEnd::WouldBlock:
            TracePrintf(reporter_, "Resource file %s would block - the rest is not read\n", name);
            addProblem(path, 0, "file would make the console wait - the rest is not read");
            return;
        case SettingsFileEnd::ReadError:
            TracePrintf(reporter_, "Resource file %s could not be read, code %d\n", name,
                        read.errorNumber);
            addProblem(path, 0,
                       "file could not be read: " + SystemReason(read.errorNumber) +
                           " - the rest is not read");
            return;
    }
}

void SettingsFileWalk::addProblem(const std::string& path, int line, std::string description) {
    problems_.add({.path = path, .line = line, .description = std::move(description)});
}

}  // namespace orvanta

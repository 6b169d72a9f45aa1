#include "settings/settings_save.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/silent_reporter.h"
#include "base/text_scan.h"
#include "settings/settings_file_walk.h"
#include "settings/settings_line_syntax.h"

namespace orvanta {

namespace {

// Characters that end a line: a written line cannot hold them.
constexpr std::string_view kLineEndingCharacters("\r\n\xff");
constexpr const char* kNewFileHeader = "# Unit settings saved by the Orvanta console.";

SettingsSaveResult Failure(const std::string& path, int errorNumber) {
    return {path, errorNumber, std::system_category().message(errorNumber)};
}

std::string FreshLine(const SettingAssignment& assignment) {
    return "*" + assignment.key + ":" + assignment.value;
}

// Whether reading `line` gives the assignment's key its value. The reader takes a line's text
// up to its first NUL, so a value holding one never reads back, while the bytes after a NUL
// that follows the value stay as they are.
bool ReadsBack(const SettingAssignment& assignment, std::string_view line) {
    if (line.size() > kSettingsLineLimit ||
        line.find_first_of(kLineEndingCharacters) != line.npos || !line.starts_with('*')) {
        return false;
    }
    const std::string& value = assignment.value;
    if (!value.empty() && IsNoEntry(value)) {
        return false;
    }
    const SettingLineParts parts = SplitSettingLine(line.substr(0, line.find('\0')));
    return text_scan::EqualsNoCase(parts.key, assignment.key) &&
           SettingValue(parts) == (value.empty() ? std::string(kNoEntryValue) : value);
}

// Where reading the settings file last sets a key.
struct KeyOccurrence {
    enum class Where { Nowhere, OwnLine, Include };
    Where where = Where::Nowhere;
    // The file's own setting line, or its include line that reads the file setting the key.
    SettingsLine line;
};

// Follows a read of the settings file to find where each assigned key is last set.
class LastOccurrences : public SettingsLineVisitor {
public:
    explicit LastOccurrences(std::span<const SettingAssignment> assignments)
        : assignments_(assignments), occurrences_(assignments.size()) {}

    std::optional<std::string> setting(const SettingsLineAt& at, const std::string& key,
                                       const std::string&) override {
        for (std::size_t i = 0; i < assignments_.size(); ++i) {
            if (text_scan::EqualsNoCase(key, assignments_[i].key)) {
                occurrences_[i] = at.depth == 0
                                      ? KeyOccurrence{KeyOccurrence::Where::OwnLine, at.line}
                                      : KeyOccurrence{KeyOccurrence::Where::Include, include_};
            }
        }
        return std::nullopt;
    }

    void include(const SettingsLineAt& at) override {
        if (at.depth == 0) {
            include_ = at.line;
        }
    }

    const std::vector<KeyOccurrence>& occurrences() const { return occurrences_; }

private:
    std::span<const SettingAssignment> assignments_;
    std::vector<KeyOccurrence> occurrences_;
    SettingsLine include_;
};

// The settings file's text with lines changed in place and new lines inserted.
class SettingsTextEdit {
public:
    explicit SettingsTextEdit(std::string_view text) : text_(text) {}

    // Gives the setting line the assignment's value, keeping the rest of the line where the
    // result still reads back. Otherwise the line stays whole as a comment, followed by the key
    // and value on a line of their own, so that no byte of it is lost.
    void changeLine(const SettingsLine& line, const SettingAssignment& assignment) {
        const std::string old = std::string(line.whole) + std::string(line.skipped);
        std::string changed = old;
        PutValue(changed, line, assignment.value);
        changes_.push_back({.offset = offsetOf(line.whole),
                            .length = old.size(),
                            .text = ReadsBack(assignment, changed)
                                        ? changed
                                        : "#" + old + lineEnding() + FreshLine(assignment)});
    }

    // Adds the assignment on a line of its own after the line that ends at `end`, behind the
    // assignments already added there.
    void insertAfter(std::size_t end, const SettingAssignment& assignment) {
        std::size_t offset = end;
        if (text_.substr(end).starts_with("\r\n")) {
            offset += 2;
        } else if (text_.substr(end).starts_with('\r') || text_.substr(end).starts_with('\n')) {
            offset += 1;
        }
        auto block = std::find_if(insertions_.begin(), insertions_.end(),
                                  [offset](const Edit& edit) { return edit.offset == offset; });
        if (block == insertions_.end()) {
            const bool lineEndFirst =
                offset > 0 && text_[offset - 1] != '\r' && text_[offset - 1] != '\n';
            insertions_.push_back({.offset = offset, .text = lineEndFirst ? lineEnding() : ""});
            block = std::prev(insertions_.end());
        }
        block->text += FreshLine(assignment) + lineEnding();
    }

    // Where a setting line or an include line ends, before its line ending.
    std::size_t endOf(const SettingsLine& line) const {
        return offsetOf(line.whole) + line.whole.size() + line.skipped.size();
    }

    // Where the reader stops: the first byte 255, or the end.
    std::size_t endOfReading() const {
        return std::min(text_.find(kEndOfSettingsByte), text_.size());
    }

    std::string result() const {
        std::vector<Edit> edits = insertions_;
        edits.insert(edits.end(), changes_.begin(), changes_.end());
        // An insertion comes before a change at the same offset: a line written afresh may
        // start right after an include line.
        std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
            return a.offset < b.offset || (a.offset == b.offset && a.length < b.length);
        });
        std::string out;
        std::size_t copied = 0;
        for (const Edit& edit : edits) {
            out.append(text_.substr(copied, edit.offset - copied));
            out += edit.text;
            copied = edit.offset + edit.length;
        }
        out.append(text_.substr(copied));
        return out;
    }

private:
    struct Edit {
        std::size_t offset = 0;
        std::size_t length = 0;  // of the text replaced; 0 for an insertion
        std::string text;
    };

    std::size_t offsetOf(std::string_view part) const {
        return static_cast<std::size_t>(part.data() - text_.data());
    }

    // The file's first line ending, or a line feed.
    std::string lineEnding() const {
        const std::size_t first = text_.find_first_of("\r\n");
        if (first == text_.npos || text_[first] == '\n') {
            return "\n";
        }
        return text_.substr(first + 1).starts_with('\n') ? "\r\n" : "\r";
    }

    // Replaces the value of the setting line held in `changed`, which starts where the line
    // does, by `value`; a line without a value gets one after its key.
    static void PutValue(std::string& changed, const SettingsLine& line, const std::string& value) {
        const SettingLineParts parts = SplitSettingLine(line.text);
        const auto offsetInLine = [&line](std::string_view part) {
            return static_cast<std::size_t>(part.data() - line.whole.data());
        };
        if (parts.valuePiece) {
            const std::string_view trimmed = TrimmedValue(*parts.valuePiece);
            const std::string_view old = trimmed.empty() ? *parts.valuePiece : trimmed;
            changed.replace(offsetInLine(old), old.size(), value);
            return;
        }
        const bool keyEndsText = offsetInLine(parts.key) + parts.key.size() == line.text.size();
        changed.insert(line.text.size(), (keyEndsText ? ":" : "") + value);
    }

    std::string_view text_;
    std::vector<Edit> changes_;
    std::vector<Edit> insertions_;
};

struct TopFile {
    bool exists = false;
    std::string bytes{};
    int errorNumber = 0;
    // Why it is not saved, when the system's description of the error does not say.
    std::string reason{};
};

// The settings file as a read at start-up would take it; an error when that read would not
// take all of it.
TopFile ReadTopFile(const std::string& path, SettingsReadLimits limits) {
    const OpenedSettingsFile opened = OpenSettingsFile(path);
    if (!opened.file.isOpen()) {
        return {.errorNumber = opened.errorNumber == ENOENT ? 0 : opened.errorNumber,
                .reason = opened.notASettingsFile()};
    }
    SettingsReadBudget budget(limits);
    SettingsFileBytes read = ReadSettingsFileBytes(opened.file.descriptor(), budget);
    switch (read.end) {
        case SettingsFileEnd::Whole:
            return {.exists = true, .bytes = std::move(read.bytes)};
        case SettingsFileEnd::FileLimit:
        case SettingsFileEnd::TotalLimit:
            return {.exists = true, .errorNumber = EFBIG};
        case SettingsFileEnd::WouldBlock:
            return {.exists = true, .errorNumber = EAGAIN};
        case SettingsFileEnd::ReadError:
            break;
    }
    return {.exists = true, .errorNumber = read.errorNumber};
}

std::optional<std::string> UnwritableValue(std::span<const SettingAssignment> assignments) {
    for (const SettingAssignment& assignment : assignments) {
        if (!ReadsBack(assignment, FreshLine(assignment))) {
            return assignment.key + ": \"" + assignment.value +
                   "\" cannot stand in a settings line";
        }
    }
    return std::nullopt;
}

}  // namespace

SettingsSaveResult SaveSettings(const std::string& path,
                                std::span<const SettingAssignment> assignments, FileCalls& calls) {
    if (std::optional<std::string> reason = UnwritableValue(assignments)) {
        return {path, EINVAL, std::move(*reason)};
    }
    const SettingsReadLimits limits;
    TopFile top = ReadTopFile(path, limits);
    if (top.errorNumber != 0) {
        return top.reason.empty() ? Failure(path, top.errorNumber)
                                  : SettingsSaveResult{path, top.errorNumber, top.reason};
    }
    if (!top.exists) {
        top.bytes = std::string(kNewFileHeader) + "\n";
    }
    SilentReporter silent;
    LastOccurrences finder(assignments);
    SettingsFileWalk walk(silent, finder, limits);
    walk.walkBytes(top.bytes, path);
    if (walk.reachedTotal()) {
        return Failure(path, EFBIG);
    }
    SettingsTextEdit edit(top.bytes);
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        const KeyOccurrence& occurrence = finder.occurrences()[i];
        switch (occurrence.where) {
            case KeyOccurrence::Where::OwnLine:
                edit.changeLine(occurrence.line, assignments[i]);
                break;
            case KeyOccurrence::Where::Include:
                edit.insertAfter(edit.endOf(occurrence.line), assignments[i]);
                break;
            case KeyOccurrence::Where::Nowhere:
                break;
        }
    }
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        if (finder.occurrences()[i].where == KeyOccurrence::Where::Nowhere) {
            edit.insertAfter(edit.endOfReading(), assignments[i]);
        }
    }
    FileReplacement replacement = ReplaceFileWithReason(path, edit.result(), calls);
    return {path, replacement.errorNumber, std::move(replacement.reason)};
}

}  // namespace orvanta

#include "settings/settings_reader.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "base/text_helpers.h"
#include "base/text_scan.h"
#include "settings/setting_values.h"
#include "settings/settings_file_bytes.h"
#include "settings/settings_line_reader.h"

namespace orvanta {

namespace {

using text_scan::StartsWithNoCase;

// The colon and the tab end a key but may stand inside a value (a drive-letter path).
constexpr std::string_view kKeySeparators = "\n?;:\"!|\t";
constexpr std::string_view kValueSeparators = "\n?;\"!|";
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kIncludeKey = "include";

std::uint16_t AddProblems(std::uint16_t count, unsigned added) {
    constexpr unsigned kMaxCount = std::numeric_limits<std::uint16_t>::max();
    return static_cast<std::uint16_t>(std::min(count + added, kMaxCount));
}

// Cuts a line into pieces the way strtok does: each piece first skips the separators it is
// given, then runs up to the next one, and the separator that ends it is used up.
class LinePieces {
public:
    explicit LinePieces(std::string_view line) : rest_(line) {}

    std::optional<std::string_view> next(std::string_view separators) {
        const std::size_t start = rest_.find_first_not_of(separators);
        if (start == std::string_view::npos) {
            rest_ = {};
            return std::nullopt;
        }
        rest_.remove_prefix(start);
        const std::size_t end = std::min(rest_.find_first_of(separators), rest_.size());
        const std::string_view piece = rest_.substr(0, end);
        rest_.remove_prefix(std::min(end + 1, rest_.size()));
        return piece;
    }

private:
    std::string_view rest_;
};

// Trailing blanks stay: they may be part of a file name.
std::string IncludePath(LinePieces& pieces) {
    std::string_view path = pieces.next(kValueSeparators).value_or("");
    path.remove_prefix(std::min(path.find_first_not_of(kBlanks), path.size()));
    return std::string(path);
}

std::string SettingValue(LinePieces& pieces) {
    std::string_view value = pieces.next(kValueSeparators).value_or("");
    value.remove_prefix(std::min(value.find_first_not_of(kBlanks), value.size()));
    value = value.substr(0, value.find_last_not_of(kBlanks) + 1);
    return value.empty() ? std::string(kNoEntryValue) : std::string(value);
}

bool KeyMatches(const SettingRow& row, std::string_view key) {
    if (row.type == SettingIntArray || row.type == SettingFloatArray) {
        return key.size() > row.name.size() && StartsWithNoCase(key, row.name) &&
               text_scan::IsDecimalDigit(key[row.name.size()]);
    }
    return text_scan::EqualsNoCase(key, row.name);
}

// One read of a settings file and, through its include lines, of the files it pulls in.
class SettingsFileReader {
public:
    SettingsFileReader(Reporter& reporter, SettingsTable table, SettingsReadLimits limits)
        : reporter_(reporter), table_(table), budget_(limits) {}

    // Reads one file's bytes to their end, or until the read as a whole is stopped.
    std::uint16_t read(std::string_view bytes, const std::string& fileName) {
        TracePrintf(reporter_, "Reading resource: %s\n", fileName.c_str());
        std::uint16_t problems = 0;
        SettingsLineReader lines(bytes);
        SettingsLine line;
        while (!stopped_ && lines.ReadSettingsLine(line)) {
            problems = AddProblems(problems, readLine(line, fileName));
        }
        return problems;
    }

    // Reads an opened file within the budget. Returns its problems, those of its includes and
    // that of a read that stopped early.
    std::uint16_t read(const SettingsFileHandle& file, const std::string& fileName) {
        SettingsFileBytes contents = ReadSettingsFileBytes(file.descriptor(), budget_);
        if (contents.end != SettingsFileEnd::Whole) {
            DropUnfinishedLine(contents.bytes);
        }
        const std::uint16_t problems = read(contents.bytes, fileName);
        stopped_ = stopped_ || contents.end == SettingsFileEnd::TotalLimit;
        return AddProblems(problems, traceEarlyEnd(contents, fileName));
    }

private:
    // Returns the problems the line caused, those of an included file among them.
    unsigned readLine(const SettingsLine& line, const std::string& fileName) {
        if (!line.text.starts_with('*')) {
            return 0;
        }
        return traceCut(line, fileName) + readSettingLine(line.text, fileName);
    }

    // A setting line longer than the limit is read with its first 255 characters.
    unsigned traceCut(const SettingsLine& line, const std::string& fileName) {
        if (!line.cut) {
            return 0;
        }
        TracePrintf(reporter_,
                    "RESOURCE: Line %d of %s is longer than %zu characters - the rest is skipped\n",
                    line.number, fileName.c_str(), kSettingsLineLimit);
        return 1;
    }

    unsigned readSettingLine(std::string_view line, const std::string& fileName) {
        LinePieces pieces(line);
        // The line starts with "*", which is no separator, so there is always a first piece.
        const std::string key(pieces.next(kKeySeparators)->substr(1));
        if (StartsWithNoCase(key, kIncludeKey)) {
            return readInclude(IncludePath(pieces));
        }
        return readSetting(key, SettingValue(pieces), fileName);
    }

    unsigned readInclude(const std::string& path) {
        if (depth_ >= kMaxIncludeDepth) {
            TracePrintf(reporter_, "Include %s nested too deep, skipped\n", path.c_str());
            return 1;
        }
        if (includesOpened_ >= kMaxIncludeFiles) {
            TracePrintf(reporter_, "Include %s skipped, too many include files\n", path.c_str());
            return 1;
        }
        const OpenedSettingsFile opened = OpenSettingsFile(path);
        if (!opened.file.isOpen()) {
            TracePrintf(reporter_, "Could not open ini file %s, code %d\n", path.c_str(),
                        opened.errorNumber);
            return 1;
        }
        ++includesOpened_;
        ++depth_;
        const std::uint16_t problems = read(opened.file, path);
        --depth_;
        return problems;
    }

    unsigned readSetting(const std::string& key, const std::string& value,
                         const std::string& fileName) {
        const SettingRow* row = findRow(key, value);
        if (row == nullptr) {
            TracePrintf(reporter_, "RESOURCE: No valid resource matching \"%s\" in %s (%d)\n",
                        key.c_str(), fileName.c_str(), static_cast<int>(table_.size()));
            return 1;
        }
        return StoreSettingValue(reporter_, *row, key, value) ? 0 : 1;
    }

    const SettingRow* findRow(const std::string& key, const std::string& value) {
        for (const SettingRow& row : table_) {
            if (row.debug) {
                TracePrintf(reporter_,
                            "Checking Debug resource %s  against file res %s to value %s\n",
                            row.name.c_str(), key.c_str(), value.c_str());
            }
            if (KeyMatches(row, key)) {
                return &row;
            }
        }
        return nullptr;
    }

    // 1 when the read stopped before the file's end, 0 otherwise.
    unsigned traceEarlyEnd(const SettingsFileBytes& read, const std::string& fileName) {
        const char* name = fileName.c_str();
        switch (read.end) {
            case SettingsFileEnd::Whole:
                return 0;
            case SettingsFileEnd::FileLimit:
                TracePrintf(reporter_,
                            "Resource file %s is larger than %zu bytes - the rest is "
                            "not read\n",
                            name, budget_.limits().perFile);
                break;
            case SettingsFileEnd::TotalLimit:
                TracePrintf(reporter_,
                            "Resource file %s not read to its end: the settings files "
                            "reached %zu bytes - the rest is not read\n",
                            name, budget_.limits().total);
                break;
            case SettingsFileEnd::WouldBlock:
                TracePrintf(reporter_, "Resource file %s would block - the rest is not read\n",
                            name);
                break;
            case SettingsFileEnd::ReadError:
                TracePrintf(reporter_, "Resource file %s could not be read, code %d\n", name,
                            read.errorNumber);
                break;
        }
        return 1;
    }

    Reporter& reporter_;
    SettingsTable table_;
    SettingsReadBudget budget_;
    bool stopped_ = false;
    int depth_ = 0;
    int includesOpened_ = 0;
};

}  // namespace

void ApplySettingDefaults(SettingsTable table) {
    std::for_each(table.begin(), table.end(), ApplySettingDefault);
}

int LoadSettings(Reporter& reporter, SettingsTable table, const std::string& path,
                 SettingsReadLimits limits) {
    ApplySettingDefaults(table);
    const OpenedSettingsFile opened = OpenSettingsFile(path);
    if (!opened.file.isOpen()) {
        TracePrintf(reporter, "Resource file %s could not be opened - does not exist?",
                    path.c_str());
        return -1;
    }
    return SettingsFileReader(reporter, table, limits).read(opened.file, path);
}

}  // namespace orvanta

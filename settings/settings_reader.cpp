#include "settings/settings_reader.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/text_helpers.h"
#include "base/text_scan.h"
#include "settings/setting_values.h"
#include "settings/settings_line_reader.h"

namespace orvanta {

namespace {

using text_scan::StartsWithNoCase;

// The colon and the tab end a key but may stand inside a value (a drive-letter path).
constexpr std::string_view kKeySeparators = "\n?;:\"!|\t";
constexpr std::string_view kValueSeparators = "\n?;\"!|";
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kIncludeKey = "include";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

struct OpenedFile {
    UniqueFile file;
    int errorNumber = 0;
};

OpenedFile OpenForReading(const std::string& path) {
    if (path.empty()) {
        return {nullptr, ENOENT};
    }
    // Only plain files are read. fopen opens a directory on some systems, and reading one would
    // look like an empty file; a device or a pipe (/dev/zero, /dev/stdin, a FIFO) may never end
    // or may block start-up for good.
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    if (std::filesystem::is_directory(status)) {
        return {nullptr, EISDIR};
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return {nullptr, EINVAL};
    }
    errno = 0;
    UniqueFile file(std::fopen(path.c_str(), "r"));
    const int errorNumber = file ? 0 : (errno != 0 ? errno : ENOENT);
    return {std::move(file), errorNumber};
}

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
    SettingsFileReader(Reporter& reporter, SettingsTable table)
        : reporter_(reporter), table_(table) {}

    std::uint16_t read(std::FILE* file, const std::string& fileName) {
        TracePrintf(reporter_, "Reading resource: %s\n", fileName.c_str());
        std::uint16_t problems = 0;
        SettingsLineBuffer line{};
        std::size_t length = 0;
        while (ReadSettingsLine(file, line, length)) {
            problems = AddProblems(problems, readLine(line.data(), fileName));
        }
        return problems;
    }

private:
    // Returns the problems the line caused, those of an included file among them.
    unsigned readLine(std::string_view line, const std::string& fileName) {
        if (!line.starts_with('*')) {
            return 0;
        }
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
        const OpenedFile opened = OpenForReading(path);
        if (!opened.file) {
            TracePrintf(reporter_, "Could not open ini file %s, code %d\n", path.c_str(),
                        opened.errorNumber);
            return 1;
        }
        ++includesOpened_;
        ++depth_;
        const std::uint16_t problems = read(opened.file.get(), path);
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

    Reporter& reporter_;
    SettingsTable table_;
    int depth_ = 0;
    int includesOpened_ = 0;
};

}  // namespace

void ApplySettingDefaults(SettingsTable table) {
    std::for_each(table.begin(), table.end(), ApplySettingDefault);
}

int LoadSettings(Reporter& reporter, SettingsTable table, const std::string& path) {
    ApplySettingDefaults(table);
    const OpenedFile opened = OpenForReading(path);
    if (!opened.file) {
        TracePrintf(reporter, "Resource file %s could not be opened - does not exist?",
                    path.c_str());
        return -1;
    }
    return ReadSettingsFile(reporter, opened.file.get(), table, path);
}

std::uint16_t ReadSettingsFile(Reporter& reporter, std::FILE* file, SettingsTable table,
                               const std::string& fileName) {
    return SettingsFileReader(reporter, table).read(file, fileName);
}

}  // namespace orvanta

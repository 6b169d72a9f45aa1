// Reads a fuzz input as a settings file and the files it includes. The input is cut at each
// record-separator byte (0x1E) into the settings file and up to four more files, written into
// a scratch directory that is the working directory while it is read, so include lines reach
// them by their names ("a.ini", "b.ini", "c.ini", "sub/d.ini"), the directory "sub" itself, or
// names that do not exist. Each input is read twice: with the console's own table and with a
// table of every row type, indexed arrays and debug rows among them. Then unit settings made
// from what the console's table read, every value changed, are saved into the settings file
// and must read back as saved, with every byte of the file but the values it changed kept.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/silent_reporter.h"
#include "base/text_scan.h"
#include "fuzz/fuzz_require.h"
#include "platform/qt_save_file.h"
#include "settings/console_settings.h"
#include "settings/dotted_address.h"
#include "settings/settings_line_reader.h"
#include "settings/settings_line_syntax.h"
#include "settings/settings_reader.h"
#include "settings/unit_settings_save.h"

namespace orvanta::fuzz {
namespace {

constexpr char kFileSeparator = '\x1E';
const std::array<const char*, 5> kFileNames = {kSettingsFileName, "a.ini", "b.ini", "c.ini",
                                               "sub/d.ini"};

// A memory-backed directory where there is one: the files are rewritten for every input, and a
// disk file system may flush a truncated and rewritten file on every close.
std::filesystem::path ScratchRoot() {
    std::error_code ignored;
    const std::filesystem::path memory = "/dev/shm";
    return std::filesystem::is_directory(memory, ignored) ? memory
                                                          : std::filesystem::temp_directory_path();
}

// Made once per fuzzing process: a directory per input would cost more than the read itself.
// It is the working directory only while an input is read, so that the fuzzer's own relative
// paths (corpus, artifacts) keep their meaning.
class ScratchDirectory {
public:
    ScratchDirectory() : home_(std::filesystem::current_path()) {
        std::string pattern = (ScratchRoot() / "orvanta-settings-fuzz-XXXXXX").string();
        Require(::mkdtemp(pattern.data()) != nullptr, "the scratch directory can be made");
        path_ = pattern;
        std::filesystem::create_directory(path_ / "sub");
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    // Writes the input's pieces as the files and runs `read` inside the directory.
    template <typename Read>
    void readInside(std::string_view input, Read&& read) const {
        std::error_code error;
        std::filesystem::current_path(path_, error);
        Require(!error, "the scratch directory can be entered");
        writeFiles(input);
        read();
        std::filesystem::current_path(home_, error);
        Require(!error, "the fuzzer's directory can be entered again");
    }

private:
    // Every file gets its piece of the input, empty when the input has fewer pieces.
    static void writeFiles(std::string_view input) {
        for (const char* name : kFileNames) {
            const std::size_t end = std::min(input.find(kFileSeparator), input.size());
            writeFile(name, input.substr(0, end));
            input.remove_prefix(std::min(end + 1, input.size()));
        }
    }

    static void writeFile(const char* name, std::string_view content) {
        std::FILE* file = std::fopen(name, "wb");
        Require(file != nullptr, "a scratch file can be written");
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }

    std::filesystem::path home_;
    std::filesystem::path path_;
};

// One row of every type, three without a destination they can use, and debug rows that trace
// every comparison.
struct EveryType {
    bool enabled = false;
    std::int32_t mode = 0;
    std::int32_t count = 0;
    float level = 0.0f;
    std::string title;
    std::string host;
    std::array<std::int32_t, 4> gains{};
    std::array<float, 3> curve{};
    std::string path;
    bool mismatched = false;

    std::vector<SettingRow> table() {
        return {
            {.name = "Enabled",
             .type = SettingType::SettingBool,
             .destination = &enabled,
             .defaultText = "TRUE",
             .debug = true},
            {.name = "Mode",
             .type = SettingType::SettingInt,
             .destination = &mode,
             .defaultText = "2",
             .valueNames = {"off", "slow", "fast"}},
            {.name = "Count",
             .type = SettingType::SettingInt,
             .destination = &count,
             .defaultText = "none"},
            {.name = "Level",
             .type = SettingType::SettingFloat,
             .destination = &level,
             .defaultText = ""},
            {.name = "Title",
             .type = SettingType::SettingText,
             .destination = &title,
             .defaultText = "Rig"},
            {.name = "Host",
             .type = SettingType::SettingString,
             .destination = &host,
             .defaultText = "localhost",
             .debug = true},
            {.name = "Gain", .type = SettingType::SettingIntArray, .destination = std::span(gains)},
            {.name = "Curve",
             .type = SettingType::SettingFloatArray,
             .destination = std::span(curve),
             .defaultText = "0.5",
             .debug = true},
            {.name = "Path",
             .type = SettingType::SettingBuffer,
             .destination = &path,
             .defaultText = "C:\\rigs"},
            {.name = "Spare", .type = SettingType::SettingBuffer, .defaultText = "unused"},
            {.name = "Mismatch",
             .type = SettingType::SettingFloat,
             .destination = &mismatched,
             .defaultText = "1"},
            {.name = "GainLimit",
             .type = SettingType::SettingBool,
             .destination = static_cast<bool*>(nullptr),
             .defaultText = "FALSE"},
        };
    }
};

void CheckProblems(const SettingsLoad& loaded) {
    const std::vector<SettingsProblem>& kept = loaded.problems.kept();
    Require(kept.size() <= kMaxKeptSettingsProblems &&
                static_cast<int>(kept.size()) <= loaded.problems.count(),
            "no more problems are kept than counted, and at most the limit");
    for (const SettingsProblem& problem : kept) {
        Require(!problem.path.empty() && problem.line >= 0 && !problem.description.empty(),
                "every problem names its file and says what is wrong");
    }
}

Settings ReadWithConsoleTable(Reporter& reporter) {
    Settings settings;
    CheckProblems(LoadConsoleSettings(reporter, settings));
    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        Require(settings.addresses[unit].size() <= kSettingsLineLimit &&
                    settings.names[unit].size() <= kSettingsLineLimit,
                "a setting holds no more than one line");
        Require(settings.ports[unit] >= 1 && settings.ports[unit] <= 65535,
                "a port setting is a port");
        ParseDottedAddress(settings.addresses[unit]);
    }
    return settings;
}

// Every value differs from what was read, so that each key is written.
PerUnit<SavedUnit> ChangedUnits(const Settings& read) {
    PerUnit<SavedUnit> units;
    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        units[unit] = {.address = ParseDottedAddress(read.addresses[unit]) + 1,
                       .hostName = read.names[unit],
                       .port = static_cast<std::uint16_t>(read.ports[unit] % 65535 + 1),
                       .local = !read.local[unit],
                       .useName = !read.useName[unit],
                       .label = read.labels[unit],
                       .inTake = !read.inTake[unit]};
    }
    return units;
}

std::string FileBytes(const char* name) {
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool IsSavedKey(std::string_view key) {
    namespace keys = setting_keys;
    for (const char* prefix : {keys::kAddress, keys::kName, keys::kPort, keys::kLocal,
                               keys::kUseName, keys::kLabel, keys::kInTake}) {
        for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
            if (text_scan::EqualsNoCase(key, UnitKey(prefix, unit))) {
                return true;
            }
        }
    }
    return false;
}

// The settings file's bytes without the value pieces of its own lines that set a key the units'
// save writes: what saving must keep, in this order.
std::string BytesSavingKeeps(std::string_view file) {
    std::string kept;
    std::size_t copied = 0;
    SettingsLineReader lines(file);
    SettingsLine line;
    while (lines.ReadSettingsLine(line)) {
        if (!line.text.starts_with('*')) {
            continue;
        }
        const SettingLineParts parts = SplitSettingLine(line.text);
        if (parts.valuePiece && IsSavedKey(parts.key)) {
            const auto start = static_cast<std::size_t>(parts.valuePiece->data() - file.data());
            kept.append(file.substr(copied, start - copied));
            copied = start + parts.valuePiece->size();
        }
    }
    kept.append(file.substr(copied));
    return kept;
}

bool IsSubsequence(std::string_view part, std::string_view whole) {
    std::size_t matched = 0;
    for (const char c : whole) {
        if (matched < part.size() && part[matched] == c) {
            ++matched;
        }
    }
    return matched == part.size();
}

void SaveAndReadBack(Reporter& reporter, const Settings& read) {
    const PerUnit<SavedUnit> units = ChangedUnits(read);
    const std::string before = FileBytes(kSettingsFileName);
    QtSaveFileCalls files;
    Require(SaveUnitSettings(units, kSettingsFileName, files).saved(),
            "settings read from a file can be saved into it");
    Require(IsSubsequence(BytesSavingKeeps(before), FileBytes(kSettingsFileName)),
            "saving keeps every byte of the settings file but the values it changes");
    Settings again;
    LoadConsoleSettings(reporter, again);
    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        const SavedUnit& saved = units[unit];
        Require(ParseDottedAddress(again.addresses[unit]) == saved.address &&
                    again.names[unit] == saved.hostName && again.ports[unit] == saved.port &&
                    again.local[unit] == saved.local && again.useName[unit] == saved.useName &&
                    again.labels[unit] == saved.label && again.inTake[unit] == saved.inTake,
                "saved unit settings read back as saved");
    }
}

void ReadWithEveryType(Reporter& reporter) {
    EveryType values;
    const std::vector<SettingRow> table = values.table();
    LoadSettings(reporter, table);
}

}  // namespace
}  // namespace orvanta::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const orvanta::fuzz::ScratchDirectory scratch;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    scratch.readInside(input, [] {
        orvanta::SilentReporter reporter;
        const orvanta::Settings read = orvanta::fuzz::ReadWithConsoleTable(reporter);
        orvanta::fuzz::ReadWithEveryType(reporter);
        orvanta::fuzz::SaveAndReadBack(reporter, read);
    });
    return 0;
}

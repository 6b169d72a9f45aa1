/*
 * Checks that show files written by WriteShowFile come back unchanged through ReadShowFile, and
 * that unusable files are refused with an exact reason. The round trip compares whole cues and
 * then looks at the raw text for the parts a reader of the JSON would see. The refusals are a
 * table: each row puts something at a path in a fresh temporary directory, and one shared test
 * body reads it and expects no cues and the row's problem text. A last test covers the full
 * sentence built around such a problem.
 */
#include "ui/show_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/settings/settings_test_files.h"

namespace orvanta::ui {
namespace {

using test_support::TempDirectory;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The temporary stream is flushed and closed at the end of the statement, so the whole text is on
// disk before the caller reads it. Binary mode keeps line ends as given.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// `number` must be text CueNumber::Parse accepts, as the result is dereferenced unchecked. Units
// count from 0 here: {9, 57.25f} sets the target of unit 10. Units not listed keep the target a
// new Cue has.
Cue MakeCue(const char* number, std::string name, std::string note,
            const std::vector<std::pair<int, float>>& targets) {
    Cue cue;
    cue.number = *CueNumber::Parse(number);
    cue.name = std::move(name);
    cue.note = std::move(note);
    for (const auto& [unit, frame] : targets) {
        cue.targets[static_cast<std::size_t>(unit)] = frame;
    }
    return cue;
}

// Every field comes back as it was: decimal numbers, names with quotes and letters beyond
// ASCII, an empty note, fractional and negative frames, a unit not in the cue.
TEST(ShowFile, ReadsBackEveryFieldItWrote) {
    TempDirectory directory;
    const std::string path = (directory.path() / "show.json").string();
    const std::vector<Cue> cues = {
        MakeCue("1", "Crane \"up\"", "slow, watch the \\ cable", {{0, 120.0f}, {9, 57.25f}}),
        MakeCue("2.5", "Pan à gauche – Ørsted", "", {{2, -3.5f}}),
        MakeCue("10.125", "", "Notiz: Kamerafahrt\nzwei Zeilen", {{1, 1e6f}, {4, 37.602982f}}),
    };
    ASSERT_THAT(WriteShowFile(path, cues, test_support::SavingFiles()), IsEmpty());

    const ShowFileRead read = ReadShowFile(path);

    EXPECT_THAT(read.problem, IsEmpty());
    EXPECT_EQ(read.cues, cues);
    // Equal cues alone would not show how the file looks. The cue number is written as text, and
    // the unit with index 4 as key "5". The line end right after 37.60298 shows that no further
    // digits follow, while the comparison above still demands the same float back.
    EXPECT_THAT(test_support::ReadWholeFile(path), HasSubstr("\"number\": \"2.5\""));
    EXPECT_THAT(test_support::ReadWholeFile(path), HasSubstr("\"5\": 37.60298\n"));
}

// One way a show file can be unusable: `make` creates it at the given path, and `problem` is the
// whole text expected, not a part of it.
struct RefusedShowFile {
    const char* name;
    std::function<void(const std::filesystem::path& path)> make;
    const char* problem;
};

// GoogleTest finds this by the argument's type; without it a failing row would be printed as raw
// bytes.
void PrintTo(const RefusedShowFile& row, std::ostream* out) {
    *out << row.name;
}

class ShowFileRefused : public ::testing::TestWithParam<RefusedShowFile> {};

TEST_P(ShowFileRefused, NamesWhatIsWrong) {
    TempDirectory directory;
    const std::filesystem::path path = directory.path() / "show.json";
    GetParam().make(path);

    const ShowFileRead read = ReadShowFile(path.string());

    EXPECT_THAT(read.cues, IsEmpty());
    EXPECT_EQ(read.problem, GetParam().problem);
}

// Both arguments are pasted in as raw JSON, so a row can break one part and leave the rest valid:
// Show("2", "[]") differs from an acceptable file in its version alone.
std::string Show(const std::string& version, const std::string& cues) {
    return R"({"format": "Orvanta show", "version": )" + version + R"(, "cues": )" + cues + "}";
}

// The first two rows also guard against hanging: opening a FIFO to read normally waits for a
// writer, and /dev/zero never ends.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ShowFileRefused,
    ::testing::Values(
        RefusedShowFile{"Fifo", [](const auto& path) { mkfifo(path.c_str(), 0600); },
                        "is a FIFO, not a show file"},
        RefusedShowFile{
            "LinkToADevice",
            [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
            "is a device, not a show file"},
        RefusedShowFile{"Directory",
                        [](const auto& path) { std::filesystem::create_directory(path); },
                        "is a directory, not a show file"},
        RefusedShowFile{"OverOneMebibyte",
                        [](const auto& path) {
                            // Spaces after a complete document are still valid JSON, so the size
                            // is the one thing wrong with this file.
                            WriteText(path, Show("1", "[]") + std::string(kShowFileLimit, ' '));
                        },
                        "is over 1 MiB, too large for a show file"},
        RefusedShowFile{"NotJson",
                        [](const auto& path) { WriteText(path, "*TarloIP1:10.0.0.1\n"); },
                        "is not an Orvanta show file"},
        RefusedShowFile{"OtherJson", [](const auto& path) { WriteText(path, R"({"cues": []})"); },
                        "is not an Orvanta show file"},
        RefusedShowFile{"NewerVersion", [](const auto& path) { WriteText(path, Show("2", "[]")); },
                        "is of show file version 2, newer than this console reads (1)"},
        RefusedShowFile{"CueWithoutNumber",
                        [](const auto& path) {
                            WriteText(path, Show("1", R"([{"name": "x", "targets": {}}])"));
                        },
                        "cue 1 has no cue number"},
        RefusedShowFile{"TargetOfNoUnit",
                        [](const auto& path) {
                            // Keys count units from 1, so "11" is the first number past the ten
                            // units.
                            WriteText(path,
                                      Show("1", R"([{"number": "1", "targets": {"11": 5}}])"));
                        },
                        "cue 1 has a target for \"11\", no unit 1 to 10"},
        RefusedShowFile{"RepeatedNumber",
                        [](const auto& path) {
                            // "2" and "2.0" differ as text but are the same cue number, so
                            // duplicates must be found by value.
                            WriteText(path, Show("1", R"([{"number": "2", "targets": {}},
                                                         {"number": "2.0", "targets": {}}])"));
                        },
                        "repeats a cue number"}),
    [](const ::testing::TestParamInfo<RefusedShowFile>& row) {
        // The row's name becomes part of the test's name, so it must be unique and made of letters
        // and digits.
        return std::string(row.param.name);
    });

// The problem texts begin with a verb because they are set right after the quoted path, as here.
TEST(ShowFile, ARefusalNamesTheFileAndKeepsTheCues) {
    EXPECT_EQ(ShowFileRefusal("/shows/a.json", "is a FIFO, not a show file"),
              "Show file \"/shows/a.json\" is a FIFO, not a show file - the cues in the console "
              "are kept");
}

}  // namespace
}  // namespace orvanta::ui

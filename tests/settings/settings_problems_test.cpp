#include "settings/settings_problems.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// A read that found `count` problems, of a file it read or could not read.
SettingsLoad LoadWithProblems(bool fileRead, int count) {
    SettingsLoad load;
    load.fileRead = fileRead;
    for (int i = 0; i < count; ++i) {
        load.problems.add({"studio.ini", i, "x"});
    }
    return load;
}

TEST(SettingsProblems, StatusTextCountsLinesOrSaysTheFileWasNotRead) {
    const struct {
        bool fileRead;
        int problems;
        const char* status;
    } cases[] = {
        {true, 0, ""},
        {true, 1, "Settings: 1 line not understood - see Log"},
        {true, 2, "Settings: 2 lines not understood - see Log"},
        {true, 65535, "Settings: 65535 lines not understood - see Log"},
        {false, 0, ""},
        {false, 1, "Settings file not read - the defaults are used - see Log"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsStatusText(LoadWithProblems(c.fileRead, c.problems)), c.status)
            << c.fileRead << " " << c.problems;
    }
}

TEST(SettingsProblems, TextNamesTheFileAndTheLineWhenThereIsOne) {
    EXPECT_EQ(SettingsProblemText({"MultiTarloApi.ini", 4, "\"Tarlo\" is not a setting name"}),
              "MultiTarloApi.ini, line 4: \"Tarlo\" is not a setting name");
    // Line number 0 stands for the file as a whole, so no line is named.
    EXPECT_EQ(SettingsProblemText({"big.ini", 0, "file larger than 1048576 bytes"}),
              "big.ini: file larger than 1048576 bytes");
}

TEST(SettingsProblems, CountStopsAt65535) {
    SettingsProblems problems;
    // Ten more than the cap, so a count that ran on would show; the kept entries stop at a limit
    // of their own.
    for (int i = 0; i < kMaxSettingsProblemCount + 10; ++i) {
        problems.add({"a.ini", i, "x"});
    }
    EXPECT_EQ(problems.count(), kMaxSettingsProblemCount);
    EXPECT_EQ(problems.kept().size(), kMaxKeptSettingsProblems);
}

}  // namespace
}  // namespace orvanta

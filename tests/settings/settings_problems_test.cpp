/*
 * Checks the wording of the status line and of single problems, and the two caps on what a problem
 * list holds.
 */
#include "settings/settings_problems.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(SettingsProblems, StatusTextCountsLines) {
    EXPECT_EQ(SettingsProblemsStatusText(0), "");
    EXPECT_EQ(SettingsProblemsStatusText(1), "Settings: 1 line not understood - see Log");
    EXPECT_EQ(SettingsProblemsStatusText(2), "Settings: 2 lines not understood - see Log");
    EXPECT_EQ(SettingsProblemsStatusText(65535), "Settings: 65535 lines not understood - see Log");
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

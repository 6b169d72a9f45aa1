/*
 * Checks the program's start in three stages: parsing the arguments, answering those that need no
 * console, and loading the start settings. Two tables of rows drive the parser through Parse(),
 * one for accepted command lines and one for refused ones, where the wording of the problem is
 * part of the contract. The next fixture passes parsed results on to AnswerWithoutConsole() with
 * string streams in place of the standard ones. The last skips the parser, fills in a CommandLine
 * by hand and loads settings while a temporary directory is the working directory.
 */
#include "app/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/version.h"
#include "tests/settings/settings_test_files.h"
#include "tests/support/man_page.h"
#include "tests/support/recording_reporter.h"

namespace orvanta {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Puts a program name in front, as main() would receive it, so {"--settings", "a.ini"} is parsed
// with a count of 3. The vector is taken by value, which leaves the row's own arguments unchanged.
// Unlike main()'s argv, the array has no null pointer after its last entry, so the parser has to
// go by the count.
CommandLine Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "orvanta");
    return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

// A command line the program accepts, and what it asks for.
struct AcceptedCase {
    const char* name;
    std::vector<const char*> arguments;
    CommandLineRequest request;
    // Empty when no file was named, which is distinct from a file with an empty name.
    std::optional<std::string> settingsFile;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AcceptedCase. Without it, a failing row would be shown as raw bytes.
void PrintTo(const AcceptedCase& row, std::ostream* out) {
    *out << row.name;
}

class AcceptedCommandLine : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedCommandLine, AsksForItsRequest) {
    const AcceptedCase& row = GetParam();
    const CommandLine commandLine = Parse(row.arguments);
    EXPECT_EQ(commandLine.request, row.request);
    // Compared for requests that print and exit too: "--settings a.ini --version" has to yield
    // PrintVersion and still keep "a.ini".
    EXPECT_EQ(commandLine.settingsFile, row.settingsFile);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, AcceptedCommandLine, ::testing::Values(
    AcceptedCase{"Nothing", {}, CommandLineRequest::RunConsole, std::nullopt},
    AcceptedCase{"SettingsAsTwoWords", {"--settings", "studio.ini"},
                 CommandLineRequest::RunConsole, "studio.ini"},
    AcceptedCase{"SettingsWithEquals", {"--settings=/etc/studio.ini"},
                 CommandLineRequest::RunConsole, "/etc/studio.ini"},
    AcceptedCase{"LastSettingsCounts", {"--settings", "a.ini", "--settings=b.ini"},
                 CommandLineRequest::RunConsole, "b.ini"},
    AcceptedCase{"FileNameLookingLikeAnOption", {"--settings", "--version"},
                 CommandLineRequest::RunConsole, "--version"},
    AcceptedCase{"FileNameKeptByteForByte", {"--settings", "caf\xe9 \xff.ini"},
                 CommandLineRequest::RunConsole, "caf\xe9 \xff.ini"},
    AcceptedCase{"LongOptionWithOneDash", {"-settings", "a.ini"},
                 CommandLineRequest::RunConsole, "a.ini"},
    AcceptedCase{"Version", {"--version"}, CommandLineRequest::PrintVersion, std::nullopt},
    AcceptedCase{"VersionWithSettings", {"--settings", "a.ini", "--version"},
                 CommandLineRequest::PrintVersion, "a.ini"},
    AcceptedCase{"Help", {"--help"}, CommandLineRequest::PrintUsage, std::nullopt},
    AcceptedCase{"ShortHelp", {"-h"}, CommandLineRequest::PrintUsage, std::nullopt},
    AcceptedCase{"HelpWinsOverVersion", {"--version", "--help"},
                 CommandLineRequest::PrintUsage, std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

// A command line the program refuses, and the problem it names.
struct RefusedCase {
    const char* name;
    std::vector<const char*> arguments;
    // The bare problem, without the "orvanta: " prefix that appears once the refusal is written to
    // the error stream.
    const char* problem;
};

void PrintTo(const RefusedCase& row, std::ostream* out) {
    *out << row.name;
}

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, NamesTheProblem) {
    const RefusedCase& row = GetParam();
    const CommandLine commandLine = Parse(row.arguments);
    EXPECT_EQ(commandLine.request, CommandLineRequest::Refuse);
    EXPECT_EQ(commandLine.problem, row.problem);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, RefusedCommandLine, ::testing::Values(
    RefusedCase{"UnknownOption", {"--verbose"}, "unknown option '--verbose'"},
    RefusedCase{"ToolkitOption", {"-platform", "offscreen"}, "unknown option '-platform'"},
    RefusedCase{"OptionStartingLikeSettings", {"--settingsfile"},
                "unknown option '--settingsfile'"},
    RefusedCase{"BareFileName", {"studio.ini"}, "unexpected argument 'studio.ini'"},
    RefusedCase{"SettingsAtTheEnd", {"--settings"}, "option '--settings' needs a file name"},
    RefusedCase{"SettingsEmpty", {"--settings", ""}, "option '--settings' needs a file name"},
    RefusedCase{"SettingsEqualsNothing", {"--settings="}, "option '--settings' needs a file name"},
    RefusedCase{"VersionWithAValue", {"--version=1.50"}, "option '--version' takes no value"},
    RefusedCase{"UnknownBesideVersion", {"--version", "--verbose"},
                "unknown option '--verbose'"}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

class CommandLineAnswer : public ::testing::Test {
protected:
    // Gives the exit status, or nothing when the console should run. Both streams accumulate, so a
    // second call in one test would add to the first call's output.
    std::optional<int> answer(const std::vector<const char*>& arguments) {
        return AnswerWithoutConsole(Parse(arguments), out_, err_);
    }

    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(CommandLineAnswer, VersionIsTheProjectsVersion) {
    EXPECT_EQ(answer({"--version"}), 0);
    // Built from kProgramVersion, so a new version number needs no change here.
    EXPECT_EQ(out_.str(), std::string("orvanta ") + kProgramVersion + "\n");
    EXPECT_EQ(err_.str(), "");
}

TEST_F(CommandLineAnswer, HelpShowsTheUsage) {
    EXPECT_EQ(answer({"--help"}), 0);
    EXPECT_THAT(out_.str(), StartsWith("Usage: orvanta [--settings FILE]\n"));
    // The newline pins the file name to the end of its line; usage text not matched here may
    // change freely.
    EXPECT_THAT(out_.str(), HasSubstr("instead of MultiTarloApi.ini\n"));
    EXPECT_EQ(err_.str(), "");
}

TEST_F(CommandLineAnswer, RefusalNamesTheProblemAndShowsTheUsageOnErrorOutput) {
    // Status 2 sets a refusal apart from the 0 of help and version, and standard output stays
    // empty for whoever reads it through a pipe.
    EXPECT_EQ(answer({"--verbose"}), 2);
    EXPECT_EQ(out_.str(), "");
    EXPECT_THAT(
        err_.str(),
        StartsWith("orvanta: unknown option '--verbose'\nUsage: orvanta [--settings FILE]\n"));
}

TEST_F(CommandLineAnswer, ManPageNamesEveryOptionOfTheHelp) {
    // Asserted rather than expected, because the comparison below needs the help text in out_.
    ASSERT_EQ(answer({"--help"}), 0);
    const test_support::ManPage page = test_support::ReadManPage(ORVANTA_MAN_PAGE);
    // Equality works both ways: an option found in just the help or just the man page fails.
    EXPECT_EQ(page.optionLines, test_support::HelpOptionLines(out_.str()));
}

TEST_F(CommandLineAnswer, ConsoleRunsWithoutAnAnswer) {
    EXPECT_EQ(answer({"--settings", "studio.ini"}), std::nullopt);
    EXPECT_EQ(out_.str() + err_.str(), "");
}

// The start settings, read in a working directory of their own.
class StartSettings : public ::testing::Test {
protected:
    // Keeps the whole result in loaded_, so that a test can look at the recorded problems after
    // checking the returned values.
    Settings load(std::optional<std::string> settingsFile) {
        CommandLine commandLine;
        commandLine.settingsFile = std::move(settingsFile);
        loaded_ = LoadStartSettings(commandLine, reporter_, err_);
        return loaded_.values;
    }

    test_support::TempDirectory workingDirectory_;
    // Must be declared after workingDirectory_, whose path it needs. Members are destroyed in
    // reverse order, so this one also ends while that directory object still exists.
    test_support::ScopedWorkingDirectory inWorkingDirectory_{workingDirectory_.path()};
    test_support::TempDirectory elsewhere_;
    test_support::RecordingReporter reporter_;
    std::ostringstream err_;
    LoadedSettings loaded_;
};

TEST_F(StartSettings, NamedFileIsReadInsteadOfTheOneInTheWorkingDirectory) {
    // A decoy: both files set the address of the same unit, so reading the wrong one shows in the
    // value.
    workingDirectory_.write("MultiTarloApi.ini", "*TarloIP3:10.0.0.99\n");
    const Settings settings = load(elsewhere_.write("studio.ini", "*TarloIP3:10.0.0.3\n").string());
    // Keys count units from 1 and the array from 0, so TarloIP3 lands at index 2.
    EXPECT_EQ(settings.addresses[2], "10.0.0.3");
    EXPECT_EQ(err_.str(), "");
}

// A console started from the desktop menu shows no standard error: the operator's log and the
// status line say it too.
TEST_F(StartSettings, NamedFileMissingLeavesTheDefaultsAndSaysSo) {
    // The path is built but no file is written there, so opening it fails.
    const std::string missing = (elsewhere_.path() / "studio.ini").string();
    const Settings settings = load(missing);
    EXPECT_EQ(settings.addresses[2], kDefaultUnitAddress);
    EXPECT_EQ(err_.str(), "orvanta: cannot read the settings file " + missing +
                              "; every unit starts at its default address\n");
    // The middle of this text is the system's own message for a file that does not exist.
    EXPECT_EQ(loaded_.load.problems.kept(),
              (std::vector<SettingsProblem>{
                  {missing, 0,
                   "could not be opened: No such file or directory - the defaults are used"}}));
    EXPECT_EQ(SettingsStatusText(loaded_.load),
              "Settings file not read - the defaults are used - see Log");
}

TEST_F(StartSettings, WithoutTheOptionTheWorkingDirectorysFileIsRead) {
    workingDirectory_.write("MultiTarloApi.ini", "*TarloName4:rig-four\n");
    EXPECT_EQ(load(std::nullopt).names[3], "rig-four");
    EXPECT_EQ(err_.str(), "");
}

TEST_F(StartSettings, WithoutTheOptionAMissingFileOnlyReachesTheTrace) {
    EXPECT_EQ(load(std::nullopt).names[3], kDefaultUnitName);
    EXPECT_EQ(err_.str(), "");
    // Without a named file, a missing one is an ordinary start: it leaves one trace, but no
    // problem and nothing on standard error.
    EXPECT_EQ(reporter_.traces.size(), 1u);
    EXPECT_EQ(loaded_.load.problems.count(), 0);
}

}  // namespace
}  // namespace orvanta

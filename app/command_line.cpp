#include "app/command_line.h"

#include <string_view>
#include <utility>

#include "base/version.h"
#include "settings/settings_reader.h"

namespace orvanta {

namespace {

constexpr std::string_view kProgramName = "orvanta";
constexpr std::string_view kSettingsOption = "--settings";

std::string UsageText() {
    return std::string(R"(Usage: orvanta [--settings FILE]
       orvanta --version | --help

Operator console for camera motion-control rigs: up to ten units in one window.

  --settings FILE  read the unit settings from FILE instead of )") +
           kSettingsFileName + R"(
                   in the working directory
  --version        print the version and exit
  -h, --help       print this help and exit
)";
}

CommandLine Refusal(std::string problem) {
    return CommandLine{CommandLineRequest::Refuse, std::nullopt, std::move(problem)};
}

bool IsSettingsOption(std::string_view argument) {
    return argument.starts_with(kSettingsOption) &&
           (argument.size() == kSettingsOption.size() || argument[kSettingsOption.size()] == '=');
}

// The file name of a --settings option at argv[index]: after its '=', or else the next
// argument, which `index` then moves to. Empty when there is none.
std::string_view SettingsFileOf(int argc, const char* const* argv, int& index) {
    const std::string_view argument = argv[index];
    if (argument.size() > kSettingsOption.size()) {
        return argument.substr(kSettingsOption.size() + 1);
    }
    return ++index < argc ? argv[index] : "";
}

std::string UnexpectedArgumentText(std::string_view argument) {
    return (argument.starts_with("-") ? "unknown option '" : "unexpected argument '") +
           std::string(argument) + "'";
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine commandLine;
    bool versionAsked = false;
    bool helpAsked = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--version") {
            versionAsked = true;
        } else if (argument == "--help" || argument == "-h") {
            helpAsked = true;
        } else if (IsSettingsOption(argument)) {
            const std::string_view file = SettingsFileOf(argc, argv, index);
            if (file.empty()) {
                return Refusal("option '--settings' needs a file name");
            }
            commandLine.settingsFile = std::string(file);
        } else {
            return Refusal(UnexpectedArgumentText(argument));
        }
    }
    if (helpAsked) {
        commandLine.request = CommandLineRequest::PrintUsage;
    } else if (versionAsked) {
        commandLine.request = CommandLineRequest::PrintVersion;
    }
    return commandLine;
}

std::optional<int> AnswerWithoutConsole(const CommandLine& commandLine, std::ostream& out,
                                        std::ostream& err) {
    switch (commandLine.request) {
        case CommandLineRequest::RunConsole:
            return std::nullopt;
        case CommandLineRequest::PrintVersion:
            out << kProgramName << ' ' << kProgramVersion << '\n';
            return 0;
        case CommandLineRequest::PrintUsage:
            out << UsageText();
            return 0;
        case CommandLineRequest::Refuse:
            err << kProgramName << ": " << commandLine.problem << '\n' << UsageText();
            return 2;
    }
    return 2;
}

LoadedSettings LoadStartSettings(const CommandLine& commandLine, Reporter& reporter,
                                 std::ostream& err) {
    LoadedSettings loaded =
        LoadConsoleSettingsFrom(reporter, commandLine.settingsFile.value_or(kSettingsFileName));
    if (!loaded.load.fileRead && commandLine.settingsFile) {
        err << kProgramName << ": cannot read the settings file " << loaded.path
            << "; every unit starts at its default address\n";
    }
    return loaded;
}

}  // namespace orvanta

#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "base/reporter.h"
#include "settings/console_settings.h"

namespace orvanta {

// What the command line asks the program to do.
enum class CommandLineRequest { RunConsole, PrintVersion, PrintUsage, Refuse };

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::RunConsole;
    // The file named with --settings; without it the console reads MultiTarloApi.ini in the
    // working directory.
    std::optional<std::string> settingsFile;
    // Why the command line was refused.
    std::string problem;
};

// Reads the arguments after the program's name (`argv[1]` to `argv[argc - 1]`) with Qt's
// QCommandLineParser: --settings FILE (also --settings=FILE), --version and --help (also -h);
// a long option may also be written with one dash. Any other argument, or --settings without a
// file name, refuses the whole command line; otherwise --help wins over --version, and of
// several --settings the last counts. The file name is kept byte for byte.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// Answers a command line that does not run the console: the version or the usage on `out`,
// or the problem and the usage on `err`. Returns the program's exit status (0, or 2 for a
// refused command line), or nothing when the console is to run.
std::optional<int> AnswerWithoutConsole(const CommandLine& commandLine, std::ostream& out,
                                        std::ostream& err);

// The settings the console starts with, read from the file the command line names or else
// from MultiTarloApi.ini in the working directory. A named file that cannot be read leaves
// every unit at its default and is reported on `err` and as a settings problem, for the
// operator's log and the status line; a missing MultiTarloApi.ini only reaches the trace.
LoadedSettings LoadStartSettings(const CommandLine& commandLine, Reporter& reporter,
                                 std::ostream& err);

}  // namespace orvanta

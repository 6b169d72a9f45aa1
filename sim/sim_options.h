#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_server.h"

namespace orvanta::sim {

// How long tarlo-sim keeps a connection that sends nothing and takes no reply.
inline constexpr std::chrono::milliseconds kDefaultIdleTimeout{60'000};

// What a command line without options serves: the simulator's defaults, and idle connections
// closed after kDefaultIdleTimeout.
inline SimConfig CommandLineDefaults() {
    SimConfig config;
    config.idleTimeout = kDefaultIdleTimeout;
    return config;
}

// What the tarlo-sim command line asks for.
struct SimOptions {
    SimConfig config = CommandLineDefaults();
    bool verbose = false;
    bool showHelp = false;
    bool showVersion = false;
};

struct SimOptionsResult {
    SimOptions options;
    std::string error;  // empty when the command line was good

    bool ok() const { return error.empty(); }
};

// One option of the command line: its name ("--port") and the name of its value ("N"), empty
// for a switch.
struct SimOption {
    std::string_view name;
    std::string_view argument;
};

// Every option tarlo-sim takes, in the order --help lists them.
std::vector<SimOption> SimOptionList();

// An option as a command line gave it: a name from SimOptionList() and its value (empty for a
// switch).
struct GivenOption {
    std::string name;
    std::string value;
};

// The options a command line gave, applied in the order given, so that of several values the
// last counts. Fault options apply to every unit, or with a "UNIT:" prefix (unit numbers
// 1..units) to that unit alone, on top of the faults for all units whatever the order. The
// first bad value refuses the command line. (sim_command_line.h reads the command line.)
SimOptionsResult BuildSimOptions(std::span<const GivenOption> given);

// The --help text: every option with its argument, default and meaning.
std::string SimHelpText();
// The --version text: the program's name and version.
std::string SimVersionText();

}  // namespace orvanta::sim

#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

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

// Reads the arguments after the program name. Options take their value as the next argument
// or after '=' ("--port 5000", "--port=5000"). Fault options apply to every unit, or with a
// "UNIT:" prefix (unit numbers 1..units) to that unit alone, on top of the options for all.
SimOptionsResult ParseSimOptions(std::span<const std::string_view> args);

// The --help text: every option with its argument, default and meaning.
std::string SimHelpText();
// The --version text: the program's name and version.
std::string SimVersionText();

}  // namespace orvanta::sim

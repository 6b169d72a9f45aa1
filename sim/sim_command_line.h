#pragma once

#include <span>
#include <string_view>

#include "sim/sim_options.h"

namespace orvanta::sim {

// Reads the arguments after the program name with Qt's QCommandLineParser. Options take their
// value as the next argument or after '=' ("--port 5000", "--port=5000"); a long option may
// also be written with one dash. What they set is in BuildSimOptions().
SimOptionsResult ParseSimOptions(std::span<const std::string_view> args);

}  // namespace orvanta::sim

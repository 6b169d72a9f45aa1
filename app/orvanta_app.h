#pragma once

#include "app/command_line.h"

namespace orvanta {

// Start-up: the application, the socket layer and the main window, run modally; the program
// ends when the main window closes. The units' settings come from the file the command line
// names, or from MultiTarloApi.ini in the working directory. SIGTERM, SIGINT and SIGHUP stop
// every unit when anything is moving and end the program with 128 + the signal's number.
class COrvantaApp {
public:
    int Run(int argc, char** argv, const CommandLine& commandLine);
};

}  // namespace orvanta

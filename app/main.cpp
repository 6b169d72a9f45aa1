#include <iostream>

#include "app/command_line.h"
#include "app/orvanta_app.h"

int main(int argc, char** argv) {
    // --version and --help are answered before the toolkit starts, so they need no display.
    const orvanta::CommandLine commandLine = orvanta::ParseCommandLine(argc, argv);
    if (const auto status = orvanta::AnswerWithoutConsole(commandLine, std::cout, std::cerr)) {
        return *status;
    }
    return orvanta::COrvantaApp().Run(argc, argv, commandLine);
}

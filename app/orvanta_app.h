#pragma once

namespace orvanta {

// Start-up: the application, the socket layer and the main window, run modally; the program
// ends when the main window closes.
class COrvantaApp {
public:
    int Run(int argc, char** argv);
};

}  // namespace orvanta

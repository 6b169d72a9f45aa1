// A game controller for trying the console out without one: loaded into the console with
// LD_PRELOAD, it reads commands from the FIFO that ORVANTA_VIRTUAL_PAD names and plays them on a
// controller of SDL's virtual joystick driver, in the console's own SDL, which reads it as it
// reads any controller. One command a line:
//
//   plug              plugs the controller in ("Virtual Pad")
//   unplug            unplugs it
//   press BUTTON      holds a button, by SDL's name (leftshoulder, b, dpright, ...)
//   release BUTTON    lets it go
//   stick VALUE       the left stick's horizontal axis, -32768 .. 32767
//
//   mkfifo /tmp/pad && ORVANTA_VIRTUAL_PAD=/tmp/pad LD_PRELOAD=liborvanta-virtual-pad.so orvanta
//   echo "plug" > /tmp/pad
//
// The commands are played on a thread of this library's own; SDL's joystick calls lock
// themselves.

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

namespace {

SDL_Joystick* pad = nullptr;
int padDevice = -1;

void Plug() {
    while (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    SDL_VirtualJoystickDesc description{};
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    description.naxes = SDL_CONTROLLER_AXIS_MAX;
    description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    description.name = "Virtual Pad";
    padDevice = SDL_JoystickAttachVirtualEx(&description);
    pad = padDevice >= 0 ? SDL_JoystickOpen(padDevice) : nullptr;
    std::fprintf(stderr, "virtual pad: %s\n", pad != nullptr ? "plugged in" : SDL_GetError());
}

void Unplug() {
    if (pad != nullptr) {
        SDL_JoystickClose(pad);
        SDL_JoystickDetachVirtual(padDevice);
        pad = nullptr;
    }
}

void Play(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    std::string argument;
    words >> command >> argument;
    if (command == "plug") {
        Plug();
    } else if (command == "unplug") {
        Unplug();
    } else if (pad != nullptr && (command == "press" || command == "release")) {
        const SDL_GameControllerButton button =
            SDL_GameControllerGetButtonFromString(argument.c_str());
        SDL_JoystickSetVirtualButton(pad, button, command == "press" ? 1 : 0);
    } else if (pad != nullptr && command == "stick") {
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX,
                                   static_cast<Sint16>(std::atoi(argument.c_str())));
    } else {
        std::fprintf(stderr, "virtual pad: \"%s\" not played\n", line.c_str());
    }
}

// Each writer's lines in turn; a writer closing the FIFO is waited for again.
void ReadCommands(const std::string& fifo) {
    for (;;) {
        const int descriptor = open(fifo.c_str(), O_RDONLY);
        if (descriptor < 0) {
            return;
        }
        std::string pending;
        char bytes[256];
        ssize_t count = 0;
        while ((count = read(descriptor, bytes, sizeof bytes)) > 0) {
            pending.append(bytes, static_cast<std::size_t>(count));
            for (std::size_t end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                Play(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        close(descriptor);
    }
}

__attribute__((constructor)) void StartVirtualPad() {
    if (const char* fifo = std::getenv("ORVANTA_VIRTUAL_PAD")) {
        std::thread(ReadCommands, std::string(fifo)).detach();
    }
}

}  // namespace

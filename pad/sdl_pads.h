#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>

#include <string>
#include <vector>

#include "base/operator_log.h"
#include "base/timer_service.h"
#include "pad/pad_mapping.h"
#include "pages/browse/pad_jog.h"

namespace orvanta {

// The main window's timer that reads the controllers.
inline constexpr int kPadReadTimerId = 1002;
// While a controller is open it is read this often; with none, the console looks for one.
inline constexpr int kPadReadPeriodMs = 20;
inline constexpr int kPadSearchPeriodMs = 1000;

// Game controllers through SDL's game-controller API and its mapping database, read on the
// window's thread at each tick of kPadReadTimerId: SDL starts no thread and opens no window, and
// with no controller the tick comes once a second, to find one plugged in. The first controller
// found jogs (PadJog); the stop button of every controller stops everything. A controller
// unplugged is let go.
class SdlPads {
public:
    SdlPads(PadJog& jog, TimerService& mainWindowTimers, OperatorLog& log, PadMapping mapping);
    SdlPads(const SdlPads&) = delete;
    SdlPads& operator=(const SdlPads&) = delete;
    ~SdlPads();

    void onTimer(int timerId);
    // SDL's game-controller subsystem started.
    bool started() const { return started_; }
    std::size_t controllersOpen() const { return open_.size(); }

private:
    struct OpenController {
        SDL_JoystickID id;
        SDL_GameController* controller;
        std::string name;
    };

    // Every event SDL has for the controllers, as they came.
    void read();
    void handle(const SDL_Event& event);
    void opened(int deviceIndex);
    void removed(SDL_JoystickID id);
    void button(SDL_JoystickID id, SDL_GameControllerButton button, bool down);
    bool jogs(SDL_JoystickID id) const { return !open_.empty() && open_.front().id == id; }
    // Reads at the pace that suits what is open.
    void pace();

    PadJog& jog_;
    TimerService& timers_;
    OperatorLog& log_;
    bool started_ = false;
    SDL_GameControllerButton deadman_;
    SDL_GameControllerButton stop_;
    SDL_GameControllerAxis axis_;
    std::vector<OpenController> open_;
    int period_ = 0;
};

}  // namespace orvanta

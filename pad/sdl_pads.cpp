/*
 * Reads game controllers through SDL on a timer of the main window and passes their input to the
 * jog. The constructor starts SDL and the timer; each tick then runs read(), which empties SDL's
 * event queue into handle() and lets pace() choose the time to the next tick. The controllers
 * stand in open_ in the order they were opened: the first is the one attached to the jog, and the
 * others only stop. Everything after construction depends on started_, which is set once SDL is
 * running.
 */
#include "pad/sdl_pads.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "base/text_helpers.h"

namespace orvanta {

namespace {

// SDL gives an axis as -32768 to 32767, so full travel to the right is exactly 1.
constexpr float kAxisTravel = 32767.0f;

// The console's own handlers take SIGINT and SIGTERM; SDL reads controllers only when asked.
void ChooseSdlHints() {
    // SDL looks at these hints when its subsystems start, so they are set before
    // SDL_InitSubSystem. The second lets controllers be read while no window of the program has
    // the focus.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_THREAD, "0");
}

// The touchpads, sensors and batteries tell nothing the jog uses. The raw joystick events stay:
// SDL makes the game controllers' events from them.
void LeaveOutUnusedEvents() {
    for (Uint32 type :
         {SDL_JOYBATTERYUPDATED, SDL_CONTROLLERTOUCHPADDOWN, SDL_CONTROLLERTOUCHPADMOTION,
          SDL_CONTROLLERTOUCHPADUP, SDL_CONTROLLERSENSORUPDATE}) {
        SDL_EventState(type, SDL_IGNORE);
    }
}

// The setting's SDL button, or `fallback` with the problem logged.
SDL_GameControllerButton ButtonNamed(OperatorLog& log, const char* key, const std::string& name,
                                     SDL_GameControllerButton fallback) {
    // SDL answers an unknown name with the invalid button, so a misspelt setting costs a log line
    // and not the control itself.
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    if (button != SDL_CONTROLLER_BUTTON_INVALID) {
        return button;
    }
    log.addEvent(FormatBounded("%s \"%s\" is not a controller button: %s is used", key,
                               name.c_str(), SDL_GameControllerGetStringForButton(fallback)));
    return fallback;
}

// Like ButtonNamed, with the left stick's horizontal axis as the fixed fallback.
SDL_GameControllerAxis AxisNamed(OperatorLog& log, const std::string& name) {
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
    if (axis != SDL_CONTROLLER_AXIS_INVALID) {
        return axis;
    }
    log.addEvent(
        FormatBounded("PadAxis \"%s\" is not a controller axis: leftx is used", name.c_str()));
    return SDL_CONTROLLER_AXIS_LEFTX;
}

}  // namespace

SdlPads::SdlPads(PadJog& jog, TimerService& mainWindowTimers, OperatorLog& log, PadMapping mapping)
    : jog_(jog),
      timers_(mainWindowTimers),
      log_(log),
      deadman_(ButtonNamed(log, "PadDeadman", mapping.deadman, SDL_CONTROLLER_BUTTON_LEFTSHOULDER)),
      stop_(ButtonNamed(log, "PadStop", mapping.stop, SDL_CONTROLLER_BUTTON_B)),
      axis_(AxisNamed(log, mapping.axis)) {
    ChooseSdlHints();
    // A failure is logged and leaves the console without controllers: no timer is started, so SDL
    // is not polled.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log_.addEvent(std::string("Game controllers cannot be read: ") + SDL_GetError());
        return;
    }
    started_ = true;
    LeaveOutUnusedEvents();
    pace();
}

SdlPads::~SdlPads() {
    if (!started_) {
        return;
    }
    // The order matters: no more ticks, then the controllers, then the subsystem their handles
    // belong to.
    timers_.stop(kPadReadTimerId);
    for (const OpenController& open : open_) {
        SDL_GameControllerClose(open.controller);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlPads::onTimer(int timerId) {
    if (timerId == kPadReadTimerId && started_) {
        read();
    }
}

void SdlPads::read() {
    // Called on every tick, whether or not SDL has events, and before this tick's events are
    // handled.
    jog_.Read();
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        handle(event);
    }
    // Comes after the events, since they may have opened the first controller or removed the last.
    pace();
}

void SdlPads::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // For an added controller `which` is a device index, good only for opening it. In the
            // other events it is the instance id, which is what open_ is searched by.
            opened(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            removed(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            button(event.cbutton.which, static_cast<SDL_GameControllerButton>(event.cbutton.button),
                   event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (jogs(event.caxis.which) && event.caxis.axis == axis_) {
                // The lowest value, -32768, divides to slightly less than -1 and is held at -1.
                jog_.StickMoved(
                    std::max(-1.0f, static_cast<float>(event.caxis.value) / kAxisTravel));
            }
            break;
        default:
            break;
    }
}

void SdlPads::opened(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        log_.addEvent(std::string("Game controller not opened: ") + SDL_GetError());
        return;
    }
    // SDL may have no name for a controller, and a std::string cannot be made from null.
    const char* name = SDL_GameControllerName(controller);
    open_.push_back({SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)), controller,
                     name != nullptr ? name : "game controller"});
    if (open_.size() == 1) {
        jog_.Attached(open_.front().name);
    } else {
        log_.addEvent("Pad connected, its stop button only: " + open_.back().name);
    }
}

// With pads A and B open, unplugging B only logs a line. Unplugging A detaches the jog and then
// attaches it to B, which has moved to the front.
void SdlPads::removed(SDL_JoystickID id) {
    const auto gone = std::find_if(open_.begin(), open_.end(),
                                   [id](const OpenController& open) { return open.id == id; });
    if (gone == open_.end()) {
        return;
    }
    // Found out before the erase, which invalidates `gone` and moves the next controller to the
    // front.
    const bool jogged = gone == open_.begin();
    SDL_GameControllerClose(gone->controller);
    if (!jogged) {
        log_.addEvent("Pad unplugged: " + gone->name);
    }
    open_.erase(gone);
    if (jogged) {
        // The jog is told of the loss before it gets the next controller, so it never goes
        // straight from one pad to another.
        jog_.Detached();
        if (!open_.empty()) {
            jog_.Attached(open_.front().name);
        }
    }
}

void SdlPads::button(SDL_JoystickID id, SDL_GameControllerButton button, bool down) {
    const auto controller = std::find_if(
        open_.begin(), open_.end(), [id](const OpenController& open) { return open.id == id; });
    if (controller == open_.end()) {
        return;
    }
    // Tested before jogs(), so the stop button works on every open controller. It also comes first
    // if one button is set for both stop and deadman; letting go of it does nothing.
    if (button == stop_) {
        if (down) {
            jog_.StopPressed(controller->name);
        }
    } else if (!jogs(id)) {
        return;
    } else if (button == deadman_) {
        // The deadman is the one button whose release counts as well; the steps below act on the
        // press only.
        down ? jog_.DeadmanPressed() : jog_.DeadmanReleased();
    } else if (down && button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
        jog_.StepTarget(1);
    } else if (down && button == SDL_CONTROLLER_BUTTON_DPAD_LEFT) {
        jog_.StepTarget(-1);
    }
}

// Without a controller the timer runs at the search period, with one at the read period. read()
// calls this on every tick, so a timer already running at the right period is left alone.
void SdlPads::pace() {
    const int period = open_.empty() ? kPadSearchPeriodMs : kPadReadPeriodMs;
    if (period != period_ || !timers_.isRunning(kPadReadTimerId)) {
        period_ = period;
        timers_.start(kPadReadTimerId, period);
    }
}

}  // namespace orvanta

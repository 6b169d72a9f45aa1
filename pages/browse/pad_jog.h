#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/timer_service.h"
#include "console/console_context.h"
#include "console/operations.h"
#include "console/unit_orders.h"
#include "console/unit_supervisor.h"
#include "pages/browse/jog_target.h"

namespace orvanta {

// A new stick speed goes out at most this often; speed 0 goes at once.
inline constexpr std::chrono::milliseconds kPadSendSpacing{50};
// A jog whose controller has not been read for longer than this ends.
inline constexpr std::chrono::milliseconds kPadSilenceLimit{250};

// The browse speed of a stick deflection -1..1: 0 inside the dead zone round the centre (a share
// of the travel, 0..1), then the square of the travel beyond it, so that the first part of the
// stick's way gives fine control, up to +/-limit at its end.
float PadSpeed(float deflection, float deadZone, float limit);

// Jogging from a game controller, toolkit-free: the controller's reader tells what the operator
// did, this decides what goes to the units. The dead-man button engages the jog and takes the
// press's ticket; while it is held the stick's speed, limited by the Browse page's Speed, goes
// to the jog target (BrowseSpeed when it changes, at most every kPadSendSpacing, and repeated by
// the main window's jog repeat). Releasing the dead-man, unplugging the controller, any stop and
// a controller not read for kPadSilenceLimit end the jog: speed 0 at once, and nothing after it
// until the dead-man is pressed again. Centring the stick sends speed 0 at once and stops the
// repeat while the dead-man stays held. The stop button stops everything, held or not.
class PadJog {
public:
    PadJog(ConsoleContext& context, UnitSupervisor& supervisor, TimerService& mainWindowTimers,
           Operations& operations, JogTargetChoice& target, float deadZone);
    PadJog(const PadJog&) = delete;
    PadJog& operator=(const PadJog&) = delete;

    // The controller that jogs was found (logged with its name), or let go.
    void Attached(const std::string& name);
    void Detached();
    void DeadmanPressed();
    void DeadmanReleased();
    // The jog axis, -1..1.
    void StickMoved(float deflection);
    // The D-pad's right (+1) and left (-1).
    void StepTarget(int direction);
    // A unit number key, or the key of every unit in the take.
    void ChooseTarget(std::int32_t target);
    // The stop button of any controller: a stop of everything named after it.
    void StopPressed(const std::string& controller);
    // The controllers were read now.
    void Read();
    // The jog repeat: a controller that has not been read within kPadSilenceLimit ends the jog
    // before the round goes out.
    void onTimer(int timerId);

    // The dead-man has been pressed and nothing has ended the jog since.
    bool engaged() const { return engaged_; }
    // "Pad: jog unit 3 Crane A, 40 %" while a controller is attached, empty otherwise.
    std::string barText() const;
    // Told whenever barText may have changed.
    void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

private:
    // Sends the stick's speed when the spacing allows, or speed 0 at once.
    void applyStick();
    void send(float speed);
    // Ends an engaged jog: speed 0 to its target when it was moving, and `why` in the log.
    void end(const char* why);
    // Units of the target not browsing are told in the log, and so on the bar.
    void tellUnitsNotBrowsing();
    bool sendSpacingPassed() const;
    void changed();

    ConsoleContext& context_;
    UnitSupervisor& supervisor_;
    TimerService& timers_;
    Operations& operations_;
    JogTargetChoice& target_;
    const float deadZone_;
    std::function<void()> changed_;
    std::optional<std::string> controller_;
    bool engaged_ = false;
    // Emplaced at each dead-man press, never reset: a send under way keeps reading it.
    std::optional<OrderTicket> ticket_;
    float stickSpeed_ = 0.0f;
    float sentSpeed_ = 0.0f;
    bool speedPending_ = false;
    std::optional<Scheduler::Clock::time_point> sentAt_;
    Scheduler::Clock::time_point readAt_{};
    // Last, so that no stop is heard by a jog half gone.
    CommandOutcomes::Subscription stopsHeard_;
};

}  // namespace orvanta

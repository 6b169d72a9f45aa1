/*
 * Turns the stick and buttons of a game controller into speed commands for the jog target. Stick
 * moves, the dead-man press, Read and a target change in motion meet in applyStick, which compares
 * stickSpeed_, the speed wanted, with sentSpeed_, the speed last sent, and hands a difference to
 * send. A speed that comes too soon after the last send waits as speedPending_ until Read tries
 * again, so Read must be called regularly during a jog. Release, unplugging, a stop and a silent
 * controller share end, which does nothing unless a jog is engaged.
 */
#include "pages/browse/pad_jog.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/text_helpers.h"
#include "console/jog_repeat.h"

namespace orvanta {

namespace {

constexpr float kStill = 0.0f;

}  // namespace

// The square loses the sign, so copysign takes it back from the deflection. At deflection -0.6,
// dead zone 0.2 and limit 0.5, the share beyond the zone is 0.4 / 0.8 = 0.5, its square 0.25 and
// the result -0.125.
float PadSpeed(float deflection, float deadZone, float limit) {
    const float travel = std::min(std::fabs(deflection), 1.0f);
    // A dead zone of 1 or more would make the divisor below zero or negative.
    if (travel <= deadZone || deadZone >= 1.0f) {
        return kStill;
    }
    const float beyond = (travel - deadZone) / (1.0f - deadZone);
    return std::copysign(beyond * beyond * limit, deflection);
}

PadJog::PadJog(ConsoleContext& context, UnitSupervisor& supervisor, TimerService& mainWindowTimers,
               Operations& operations, JogTargetChoice& target, float deadZone)
    : context_(context),
      supervisor_(supervisor),
      timers_(mainWindowTimers),
      operations_(operations),
      target_(target),
      deadZone_(deadZone) {
    stopsHeard_ = context_.outcomes.listen([this](const CommandOutcome& outcome) {
        if (outcome.stop) {
            end("a stop");
        }
    });
}

void PadJog::Attached(const std::string& name) {
    controller_ = name;
    // Silence counts from here until the first Read, not from an earlier controller's last
    // reading.
    readAt_ = context_.scheduler.now();
    context_.log.addEvent("Pad connected: " + name);
    changed();
}

void PadJog::Detached() {
    if (!controller_) {
        return;
    }
    end("the controller unplugged");
    context_.log.addEvent("Pad unplugged: " + *controller_);
    controller_.reset();
    changed();
}

void PadJog::DeadmanPressed() {
    if (engaged_ || !controller_) {
        return;
    }
    engaged_ = true;
    // The ticket must exist before applyStick, because send dereferences it. A stick already
    // pushed over can start the motion with this press.
    ticket_.emplace(context_.orders, "Pad jog");
    applyStick();
}

void PadJog::DeadmanReleased() {
    end("the dead-man released");
}

void PadJog::StickMoved(float deflection) {
    const float limit = static_cast<float>(context_.speedPercent) / 100.0f;
    // Kept even while no jog is engaged, ready for the dead-man. A change of speedPercent counts
    // from the next stick movement.
    stickSpeed_ = PadSpeed(deflection, deadZone_, limit);
    applyStick();
}

// The old target keeps its place until a jog under way has sent it speed 0.
void PadJog::StepTarget(int direction) {
    JogTargetChoice next = target_;
    next.step(direction);
    if (next.target() != target_.target()) {
        ChooseTarget(next.target());
    }
}

// A jog moving goes on with the new target: the old one is sent speed 0 first.
void PadJog::ChooseTarget(std::int32_t target) {
    if (engaged_ && sentSpeed_ != kStill) {
        timers_.stop(kJogRepeatTimerId);
        send(kStill);
        target_.choose(target);
        // The speed 0 just sent restarted the spacing, so the stick's speed normally waits here
        // and reaches the new target from a later Read.
        applyStick();
    } else {
        target_.choose(target);
    }
    changed();
}

void PadJog::StopPressed(const std::string& controller) {
    supervisor_.StopKeyPressed("Pad stop button (" + controller + ")");
}

void PadJog::Read() {
    const Scheduler::Clock::time_point now = context_.scheduler.now();
    // Tested before readAt_ moves on, or this reading would wipe out the gap it has to judge.
    if (engaged_ && now - readAt_ > kPadSilenceLimit) {
        end("the controller not read in time");
    }
    readAt_ = now;
    if (speedPending_) {
        applyStick();
    }
}

void PadJog::onTimer(int timerId) {
    // Covers a reader that has stopped altogether, when no Read comes to notice the gap.
    if (timerId == kJogRepeatTimerId && engaged_ &&
        context_.scheduler.now() - readAt_ > kPadSilenceLimit) {
        end("the controller not read in time");
    }
}

void PadJog::applyStick() {
    // Cleared first, so that a stick back at the sent speed drops the speed that was waiting.
    speedPending_ = false;
    if (!engaged_ || stickSpeed_ == sentSpeed_) {
        return;
    }
    if (stickSpeed_ == kStill) {
        timers_.stop(kJogRepeatTimerId);
        send(kStill);
    } else if (!sendSpacingPassed()) {
        speedPending_ = true;
        return;
    } else {
        if (sentSpeed_ == kStill) {
            tellUnitsNotBrowsing();
        }
        send(stickSpeed_);
        // A running repeat is left alone, so a steadily moving stick does not keep restarting its
        // period.
        if (!timers_.isRunning(kJogRepeatTimerId)) {
            timers_.start(kJogRepeatTimerId, kJogRepeatPeriodMs);
        }
    }
    changed();
}

void PadJog::send(float speed) {
    // Recorded when the command is spawned, not when a unit has answered.
    sentSpeed_ = speed;
    sentAt_ = context_.scheduler.now();
    context_.jogTicket = ticket_;
    context_.jogTarget = target_.target();
    context_.jogSpeed = speed;
    operations_.Spawn(SendToJogTarget(&context_, *ticket_, target_.target(), speed));
}

bool PadJog::sendSpacingPassed() const {
    return !sentAt_ || context_.scheduler.now() - *sentAt_ >= kPadSendSpacing;
}

void PadJog::end(const char* why) {
    if (!engaged_) {
        return;
    }
    // send does not look at engaged_, so the closing speed 0 still goes out. A jog at rest ends
    // without a command or a log line.
    engaged_ = false;
    speedPending_ = false;
    if (sentSpeed_ != kStill) {
        timers_.stop(kJogRepeatTimerId);
        send(kStill);
        context_.log.addEvent(FormatBounded("Pad jog ended: %s", why));
    }
    changed();
}

// Only logs and holds nothing back. Called when motion starts from rest, so speed changes on the
// way do not repeat the lines.
void PadJog::tellUnitsNotBrowsing() {
    const std::int32_t target = target_.target();
    const std::vector<int> units = target == kAllUnitsTarget
                                       ? context_.unitTable.unitsInTake()
                                       : std::vector<int>{static_cast<int>(target)};
    if (units.empty()) {
        context_.log.add("Pad: no unit in the take to jog");
    }
    for (int unit : units) {
        const UnitSlot& slot = context_.unitTable.units[unit];
        if (!context_.unitTable.isConnected(unit)) {
            context_.log.add("Pad: not connected, not jogged", unit);
        } else if (slot.runState != run_state::kBrowsing) {
            context_.log.add("Pad: not in browse mode, not jogged", unit);
        }
    }
}

std::string PadJog::barText() const {
    if (!controller_) {
        return {};
    }
    // The speed sent, not the stick's: one waiting for the spacing is not shown yet. A sent 0.125
    // reads as 13 %.
    const float shown = engaged_ ? sentSpeed_ : kStill;
    return FormatBounded("Pad: jog %s, %d %%", target_.text().c_str(),
                         static_cast<int>(std::lround(shown * 100.0f)));
}

void PadJog::changed() {
    if (changed_) {
        changed_();
    }
}

}  // namespace orvanta

/*
 * Turns command frames into replies for one simulated rig and moves that rig through its run
 * states as time passes. An answer first catches up to the given time, then checks the frame,
 * looks the command up and runs it. Commands that depend on the run state check it before they
 * change anything, and state changes go through enter(), which loads the timer or target the new
 * state needs. Catching up spends the elapsed time state by state, handing what one state leaves
 * over to the next, so a late call still passes through the states in between.
 */
#include "sim/unit_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "protocol/protocol.h"

namespace orvanta::sim {

namespace {

// The idle state a unit starts in and comes back to after a move.
constexpr std::int16_t kIdle = protocol::run_state::kHhbFirst;

double Seconds(SimDuration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The cast truncates towards zero, so a motion is charged at most the time it took. The seconds
// must be finite.
SimDuration DurationOf(double seconds) {
    return std::chrono::duration_cast<SimDuration>(std::chrono::duration<double>(seconds));
}

// Value 0 of a value-carrying command, when the request carries a usable one.
std::optional<float> RequestValue(const CommandFrame& request) {
    // NaN has to be refused here: it compares false with both ends of a range, so the check in
    // loadGotoTarget() would let it through.
    if (request.count == 0 || !std::isfinite(request.values[0])) {
        return std::nullopt;
    }
    return request.values[0];
}

}  // namespace

CommandFrame UnitReply(const CommandFrame& request, std::int16_t error) {
    CommandFrame reply;
    reply.magic = kFrameMagic;
    reply.major = request.major;
    reply.minor = request.minor;
    reply.count = 1;
    reply.error = error;
    return reply;
}

// The goto target starts inside the move, so place() can enter GoingTo before any GotoFrame has
// been accepted.
UnitModel::UnitModel(const UnitSettings& settings, SimTime now)
    : settings_(settings),
      lastUpdate_(now),
      frame_(settings.moveStart),
      speed_(settings.initialSpeed),
      gotoTarget_(settings.moveStart),
      runTarget_(settings.moveEnd) {}

CommandFrame UnitModel::answer(const CommandFrame& request, SimTime now) {
    // Time comes first, even for a frame that is then refused, so that a command is judged by the
    // state that holds now. With the default 200 ms of stopping, a GotoFrame sent 250 ms after a
    // Stop finds the unit idle.
    advanceTo(now);
    if (request.magic != kFrameMagic) {
        return UnitReply(request, protocol::error_code::kBadMajor);
    }
    const UnitCommandInfo* info = FindUnitCommand(request.major, request.minor);
    if (info == nullptr) {
        return UnitReply(request, IsKnownMajor(request.major) ? protocol::error_code::kBadMinor
                                                              : protocol::error_code::kBadMajor);
    }
    const Outcome outcome = execute(info->command, request);
    CommandFrame reply = UnitReply(request, outcome.error);
    reply.values[0] = outcome.value;
    // Read after execute(), and the only reply that carries the run state. Outcome has no place
    // for it, which is why GetStatus returns an empty one.
    if (info->command == UnitCommand::GetStatus) {
        reply.param = static_cast<std::uint16_t>(runState_);
    }
    return reply;
}

UnitModel::Outcome UnitModel::execute(UnitCommand command, const CommandFrame& request) {
    switch (command) {
        case UnitCommand::GetVersion:
            return {protocol::error_code::kNone, settings_.version};
        case UnitCommand::Stop:
            return stop();
        case UnitCommand::Shoot:
            return shoot();
        case UnitCommand::ForwardRun:
            return startRunApproach(settings_.moveStart, settings_.moveEnd);
        case UnitCommand::BackwardRun:
            return startRunApproach(settings_.moveEnd, settings_.moveStart);
        case UnitCommand::Goto:
            return startGoto();
        case UnitCommand::BrowseMode:
            return enterBrowseMode();
        case UnitCommand::Expose:
            return expose();
        case UnitCommand::GotoFrame:
            return loadGotoTarget(request);
        case UnitCommand::GetGotoTime:
            return gotoTime();
        case UnitCommand::GetStatus:
            return {};
        case UnitCommand::GetFrame:
            return {protocol::error_code::kNone, static_cast<float>(frame_)};
        case UnitCommand::GetMoveStart:
            return {protocol::error_code::kNone, settings_.moveStart};
        case UnitCommand::GetMoveEnd:
            return {protocol::error_code::kNone, settings_.moveEnd};
        case UnitCommand::SetSpeed:
            return setSpeed(request);
        case UnitCommand::BrowseSpeed:
            return setBrowseSpeed(request);
    }
    return {protocol::error_code::kBadMajor};
}

// Callers change the unit only when the result is kNone and otherwise return it as the reply, so a
// refused command leaves the state as it was.
UnitModel::Outcome UnitModel::require(bool allowed) const {
    return {allowed ? protocol::error_code::kNone : protocol::error_code::kIllegalRunState};
}

// Starts only the approach; the unit then waits in ShootReady until Shoot. The end of the run is
// kept in runTarget_ because motionTarget_ is in use for the approach. With the default settings a
// ForwardRun approaches frame 0 and later runs to 250, and a BackwardRun does the reverse.
UnitModel::Outcome UnitModel::startRunApproach(float approachTarget, float runTarget) {
    const Outcome allowed = require(isIdle());
    if (allowed.error == protocol::error_code::kNone) {
        motionTarget_ = approachTarget;
        arrivalState_ = protocol::run_state::kShootReady;
        runTarget_ = runTarget;
        enter(protocol::run_state::kGoingTo);
    }
    return allowed;
}

// The rest follows from time alone: preroll, the run to runTarget_, stopping, then idle.
UnitModel::Outcome UnitModel::shoot() {
    const Outcome allowed = require(runState_ == protocol::run_state::kShootReady);
    if (allowed.error == protocol::error_code::kNone) {
        enter(protocol::run_state::kPrerolling);
    }
    return allowed;
}

UnitModel::Outcome UnitModel::loadGotoTarget(const CommandFrame& request) {
    // The state is checked before the value, so a busy unit reports the illegal state even when
    // the request has no usable value.
    const Outcome allowed = require(isIdle());
    if (allowed.error != protocol::error_code::kNone) {
        return allowed;
    }
    const std::optional<float> target = RequestValue(request);
    if (!target) {
        return {protocol::error_code::kNotDone};
    }
    // A rig cannot leave its move.
    const auto [first, last] = std::minmax(settings_.moveStart, settings_.moveEnd);
    if (*target < first || *target > last) {
        return {protocol::error_code::kEndOfData};
    }
    gotoTarget_ = *target;
    enter(protocol::run_state::kGotoReady);
    return {};
}

UnitModel::Outcome UnitModel::startGoto() {
    const Outcome allowed = require(runState_ == protocol::run_state::kGotoReady);
    if (allowed.error == protocol::error_code::kNone) {
        motionTarget_ = gotoTarget_;
        arrivalState_ = kIdle;
        enter(protocol::run_state::kGoingTo);
    }
    return allowed;
}

UnitModel::Outcome UnitModel::enterBrowseMode() {
    const Outcome allowed = require(isIdle() || runState_ == protocol::run_state::kBrowsing);
    // A repeated BrowseMode succeeds without entering the state again, since enter() would set the
    // browse speed to 0 and halt a moving unit.
    if (allowed.error == protocol::error_code::kNone &&
        runState_ != protocol::run_state::kBrowsing) {
        enter(protocol::run_state::kBrowsing);
    }
    return allowed;
}

UnitModel::Outcome UnitModel::expose() {
    const Outcome allowed = require(isIdle());
    if (allowed.error == protocol::error_code::kNone) {
        // There are several idle states; this brings the unit back to the one it was exposed from.
        stateAfterExposure_ = runState_;
        enter(protocol::run_state::kExposing);
    }
    return allowed;
}

// Accepted in every state. A Stop during stopping starts the full stopping time again.
UnitModel::Outcome UnitModel::stop() {
    enter(protocol::run_state::kStopping);
    return {};
}

UnitModel::Outcome UnitModel::gotoTime() const {
    const Outcome allowed = require(runState_ == protocol::run_state::kGotoReady);
    if (allowed.error != protocol::error_code::kNone) {
        return allowed;
    }
    // With the default speed of 0.5 at 25 frames per second the rate is 12.5, so a target 100
    // frames away takes 8 seconds. The distance is tested before the rate is used, so a unit
    // already on its target answers 0 even at speed 0.
    const double distance = std::abs(gotoTarget_ - frame_);
    const double rate = framesPerSecondNow();
    if (distance == 0.0) {
        return {};
    }
    // A unit at speed 0 would never arrive.
    const double seconds = rate > 0.0 ? distance / rate : std::numeric_limits<double>::infinity();
    return {protocol::error_code::kNone, static_cast<float>(seconds)};
}

UnitModel::Outcome UnitModel::setSpeed(const CommandFrame& request) {
    const std::optional<float> speed = RequestValue(request);
    if (!speed) {
        return {protocol::error_code::kNotDone};
    }
    // Allowed in any state. A motion under way takes the new speed from here on, because the time
    // up to this command has already been spent at the old one.
    speed_ = std::clamp(*speed, 0.0f, 1.0f);
    return {};
}

UnitModel::Outcome UnitModel::setBrowseSpeed(const CommandFrame& request) {
    const std::optional<float> speed = RequestValue(request);
    if (!speed) {
        return {protocol::error_code::kNotDone};
    }
    // Outside browse mode a browse speed is accepted and has no effect.
    if (runState_ == protocol::run_state::kBrowsing) {
        browseSpeed_ = std::clamp(*speed, -1.0f, 1.0f);
    }
    return {};
}

double UnitModel::framesPerSecondNow() const {
    return speed_ * settings_.framesPerSecond;
}

// Sets up only what the state itself needs. For GoingTo the caller must have set motionTarget_ and
// arrivalState_ beforehand.
void UnitModel::enter(std::int16_t runState) {
    runState_ = runState;
    switch (runState) {
        case protocol::run_state::kPrerolling:
            timeLeft_ = settings_.preroll;
            break;
        case protocol::run_state::kRunning:
            motionTarget_ = runTarget_;
            break;
        case protocol::run_state::kStopping:
        case protocol::run_state::kStoppingToo:
            timeLeft_ = settings_.stopping;
            break;
        case protocol::run_state::kBrowsing:
            browseSpeed_ = 0.0;
            break;
        case protocol::run_state::kExposing:
            timeLeft_ = settings_.exposure;
            break;
        default:
            break;
    }
}

void UnitModel::advanceTo(SimTime now) {
    // A time earlier than the last one counts as no time, and lastUpdate_ stays at the later
    // value, so no stretch is spent twice.
    SimDuration left = std::max(SimDuration::zero(), now - lastUpdate_);
    lastUpdate_ = std::max(lastUpdate_, now);
    // For example, 21 s after a Shoot at frame 0 with default settings, 0.5 s go to preroll, 20 s
    // to 250 frames at 12.5 per second and 0.2 s to stopping. The unit is then idle and the last
    // 0.3 s go unused.
    while (advanceState(left)) {
    }
}

// Spends `left` on the current state. True when the state ended, with what is left of the
// time to be spent on the state that followed.
bool UnitModel::advanceState(SimDuration& left) {
    switch (runState_) {
        case protocol::run_state::kGoingTo:
        case protocol::run_state::kRunning:
            return advanceMotion(left);
        case protocol::run_state::kPrerolling:
        case protocol::run_state::kStopping:
        case protocol::run_state::kStoppingToo:
        case protocol::run_state::kExposing:
            return advanceTimer(left);
        case protocol::run_state::kBrowsing:
            advanceBrowse(left);
            return false;
        default:
            return false;
    }
}

bool UnitModel::advanceTimer(SimDuration& left) {
    // When the time left equals the timer exactly, the state ends and hands zero time to the next.
    if (left < timeLeft_) {
        timeLeft_ -= left;
        return false;
    }
    left -= timeLeft_;
    timeLeft_ = SimDuration::zero();
    if (runState_ == protocol::run_state::kPrerolling) {
        enter(protocol::run_state::kRunning);
    } else if (runState_ == protocol::run_state::kExposing) {
        enter(stateAfterExposure_);
    } else {
        enter(kIdle);
    }
    return true;
}

bool UnitModel::advanceMotion(SimDuration& left) {
    const double distance = std::abs(motionTarget_ - frame_);
    const double reach = framesPerSecondNow() * Seconds(left);
    // A unit already on its target arrives even with no time to spend, because 0 is not less than
    // 0.
    if (reach < distance) {
        frame_ += std::copysign(reach, motionTarget_ - frame_);
        return false;
    }
    // Land on the target exactly: the console compares frames for equality.
    if (distance > 0.0) {
        // At 12.5 frames per second, a target 10 frames away costs 0.8 s of a 1 s step and leaves
        // 0.2 s for the next state. The distance check avoids dividing by a rate of 0, and min()
        // keeps rounding from making the time left negative.
        left -= std::min(left, DurationOf(distance / framesPerSecondNow()));
    }
    frame_ = motionTarget_;
    enter(runState_ == protocol::run_state::kGoingTo ? arrivalState_
                                                     : protocol::run_state::kStopping);
    return true;
}

void UnitModel::advanceBrowse(SimDuration left) {
    // Browsing scales the full frame rate by browseSpeed_ alone; speed_ plays no part. At 25
    // frames per second and a browse speed of -0.5, 2 s move the unit back 25 frames. At either
    // end of the move it stands still but stays in browse mode.
    const auto [first, last] = std::minmax(settings_.moveStart, settings_.moveEnd);
    frame_ = std::clamp(frame_ + browseSpeed_ * settings_.framesPerSecond * Seconds(left),
                        static_cast<double>(first), static_cast<double>(last));
}

// Shows the unit as of its last update; call advanceTo() first to see it at a later time.
UnitSnapshot UnitModel::snapshot() const {
    return {runState_, static_cast<float>(frame_), static_cast<float>(speed_), gotoTarget_,
            static_cast<float>(browseSpeed_)};
}

void UnitModel::place(std::int16_t runState, float frame, SimTime now) {
    // Catching up first keeps time from before the call from being charged to the new state.
    advanceTo(now);
    frame_ = frame;
    motionTarget_ = gotoTarget_;
    arrivalState_ = kIdle;
    // Must be set before enter(), which copies it into motionTarget_ when the state is Running.
    runTarget_ = settings_.moveEnd;
    stateAfterExposure_ = kIdle;
    enter(runState);
}

}  // namespace orvanta::sim

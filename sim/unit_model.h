#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "protocol/command_frame.h"
#include "protocol/protocol.h"
#include "sim/sim_clock.h"
#include "sim/unit_commands.h"

namespace orvanta::sim {

// What makes one simulated rig: its move, its pace and how long its timed states last.
struct UnitSettings {
    float framesPerSecond = 25.0f;  // frame rate of runs and gotos at full speed
    float initialSpeed = 0.5f;      // speed fraction until the first SetSpeed
    float version = 1.10f;          // what GetVersion reports
    float moveStart = 0.0f;
    float moveEnd = 250.0f;
    std::chrono::milliseconds exposure{300};
    std::chrono::milliseconds stopping{200};
    std::chrono::milliseconds preroll{500};
};

// A unit as a test or the command log sees it.
struct UnitSnapshot {
    std::int16_t runState = protocol::run_state::kHhbFirst;
    float frame = 0.0f;
    float speed = 0.0f;
    float gotoTarget = 0.0f;
    float browseSpeed = 0.0f;

    bool operator==(const UnitSnapshot&) const = default;
};

// The reply skeleton every answer starts from: the request's command echoed, count 1.
CommandFrame UnitReply(const CommandFrame& request, std::int16_t error);

// One simulated rig: answers command frames and moves with time. It holds no clock of its own;
// every call says what time it is, and the unit first catches up with everything that happened
// since the previous call.
class UnitModel {
public:
    UnitModel(const UnitSettings& settings, SimTime now);

    CommandFrame answer(const CommandFrame& request, SimTime now);
    void advanceTo(SimTime now);
    UnitSnapshot snapshot() const;

    // Puts the unit straight into `runState` at `frame`, for test and training setups. Motion
    // states carry on as if commanded: GoingTo heads for the loaded goto target, Prerolling and
    // Running run forwards to the end of the move.
    void place(std::int16_t runState, float frame, SimTime now);

private:
    struct Outcome {
        std::int16_t error = protocol::error_code::kNone;
        float value = 0.0f;
    };

    Outcome execute(UnitCommand command, const CommandFrame& request);
    Outcome require(bool allowed) const;
    Outcome startRunApproach(float approachTarget, float runTarget);
    Outcome shoot();
    Outcome loadGotoTarget(const CommandFrame& request);
    Outcome startGoto();
    Outcome enterBrowseMode();
    Outcome expose();
    Outcome stop();
    Outcome gotoTime() const;
    Outcome setSpeed(const CommandFrame& request);
    Outcome setBrowseSpeed(const CommandFrame& request);

    // The hand-held-box states are the idle ones.
    bool isIdle() const { return runState_ <= protocol::run_state::kHhbLast; }
    double framesPerSecondNow() const;
    void enter(std::int16_t runState);
    bool advanceState(SimDuration& left);
    bool advanceTimer(SimDuration& left);
    bool advanceMotion(SimDuration& left);
    void advanceBrowse(SimDuration left);

    UnitSettings settings_;
    SimTime lastUpdate_;
    std::int16_t runState_ = protocol::run_state::kHhbFirst;
    double frame_;
    double speed_;
    float gotoTarget_;
    double browseSpeed_ = 0.0;
    // Where the current GoingTo or Running motion ends, and what the unit does on arrival.
    float motionTarget_ = 0.0f;
    std::int16_t arrivalState_ = protocol::run_state::kHhbFirst;
    // Where the run that Shoot starts will end.
    float runTarget_;
    // What is left of the current timed state (Prerolling, Stopping, Exposing).
    SimDuration timeLeft_{};
    std::int16_t stateAfterExposure_ = protocol::run_state::kHhbFirst;
};

}  // namespace orvanta::sim

#pragma once

#include <cstdint>

#include "base/task.h"
#include "base/text_helpers.h"
#include "base/timer_service.h"
#include "console/console_context.h"
#include "console/operations.h"
#include "console/unit_supervisor.h"
#include "pages/step/step_display.h"
#include "pages/step/step_settings.h"
#include "protocol/command_frame.h"

namespace orvanta {

inline constexpr int kStepTimerId = 1001;
inline constexpr int kStepTimerPeriodMs = 125;

// The numbers appear in the operator's texts ("Invalid Step State %d").
enum class StepState : std::int16_t {
    StepIdle = 0,
    StepMoveToFrame = 1,
    StepSendGoto = 2,
    StepWaitArrival = 3,
    StepWaitForStep = 4,
    StepPause = 5,
    StepExpose = 6,
    StepWaitExposed = 7,
};

// Shoots the move frame by frame with every connected unit: moves all units to a frame, waits
// until none is moving, exposes the camera units a take's worth of frames, then advances by the
// frame step until the move's end. Each StepTimer expiry runs one step.
//
// Run states come from the main window's status poll. After sending commands the sequencer only
// decides on run states reported by a poll pass that began after those commands, so it never
// acts on what a unit was doing before it was told something new.
class StepSequencer {
public:
    StepSequencer(ConsoleContext& context, UnitSupervisor& supervisor, TimerService& timers,
                  StepDisplay& display);

    void onTimer(int timerId);

    // Execute: checks the move range and the units, arms the units, starts from startFrame.
    void StartStepping();
    // Forward Step: starts the next take while waiting at a frame in single-step mode.
    void ForwardStep();
    // Stop: a stop like the stop keys (every unit, every operation, the timer); the state and
    // the continuous setting are kept.
    void StopStepping();
    // The main window's stop inputs: ends continuous mode and the timer, sends nothing.
    void CancelStepping();
    // One step of the run; a tick falling due while the last one still waits is dropped.
    void StepTick();
    // Loads `frame` as the goto target of every connected unit unless one is busy; the error
    // of the returned reply tells whether every unit took it.
    Task<CommandFrame> GotoFrameAll(float frame);

    StepSettings& settings() { return settings_; }
    const StepSettings& settings() const { return settings_; }
    StepState stepState() const { return stepState_; }
    float currentFrame() const { return currentFrame_; }
    int tickCount() const { return tickCount_; }
    int pauseTicks() const { return pauseTicks_; }
    int takeExposures() const { return takeExposures_; }

private:
    Task<void> startStepping();
    Task<void> forwardStep();
    Task<void> stepTick();
    Task<void> runStep();
    Task<void> moveToFrame();
    Task<void> sendGoto();
    Task<void> waitArrival();
    Task<void> pauseBeforeTake();
    Task<void> expose();
    Task<void> waitExposed();

    Task<void> sendGotoTo(int unit);
    Task<void> finishRun();
    void startTake();
    Task<bool> armUnits();
    // Remembers that the units were just commanded; see unitsReportedSinceCommands().
    void markCommandsSent();
    bool unitsReportedSinceCommands() const;
    int frameShown() const;
    void SetStepStatus(const char* format, ...) ORVANTA_PRINTF(2, 3);

    ConsoleContext& context_;
    UnitSupervisor& supervisor_;
    TimerService& timers_;
    StepDisplay& display_;
    StepSettings settings_;

    StepState stepState_ = StepState::StepIdle;
    float currentFrame_ = 0.0f;
    int tickCount_ = 0;
    int pauseTicks_ = 0;
    int takeExposures_ = 0;
    PollMark commandsPollMark_{};
    bool ticking_ = false;
    Operations operations_;
};

}  // namespace orvanta

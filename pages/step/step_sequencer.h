#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/operator_log.h"
#include "base/task.h"
#include "base/task_scope.h"
#include "base/text_helpers.h"
#include "base/timer_service.h"
#include "console/command_outcome.h"
#include "console/command_units.h"
#include "console/console_context.h"
#include "console/operations.h"
#include "console/unit_supervisor.h"
#include "pages/step/step_display.h"
#include "pages/step/step_progress.h"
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

// What a command to every unit came to: the first unit, in index order, that refused it or was
// not reached, with its error code; unit -1 with an error when the units were not even sent it.
struct StepCommandResult {
    int unit = -1;
    std::int16_t error = 0;
    bool failed() const { return error != 0; }
};

// One step run, from its Execute (or Resume) to its end: Execute replaces it whole, Resume
// carries on with what it has shot.
struct StepRun {
    // What the run has shot so far, and its time per frame position.
    struct Shot {
        int positions = 0;
        // The exposures of the frame positions shot.
        std::int64_t exposures = 0;
        std::optional<float> lastFrame;
        int tenthsLogged = 0;
        StepTiming timing;
    };

    // The ticket of the run's Execute or Resume.
    std::optional<OrderTicket> ticket;
    float currentFrame = 0.0f;
    Shot shot;
    bool active = false;
    StepState state = StepState::StepIdle;
    int tickCount = 0;
    int pauseTicks = 0;
    int takeExposures = 0;
    PollMark commandsPollMark{};
};

// Shoots the move frame by frame with every connected unit: moves all units to a frame, waits
// until none is moving, exposes the camera units a take's worth of frames, then advances by the
// frame step until the move's end, never beyond it. Each StepTimer expiry runs one step.
//
// A run is active from its start until it reaches the end, is stopped or fails: a command a unit
// refuses or does not answer, or a unit's link lost, stops it with a text naming the unit. While
// active, the page shows how far it has got and how long it will take; at its end one summary line
// goes to the operator's log. A run that was stopped or failed can be resumed after the last frame
// position every camera unit finished.
//
// Run states come from the main window's status poll. After sending commands the sequencer only
// decides on run states reported by a poll pass that began after those commands, so it never
// acts on what a unit was doing before it was told something new.
//
// Every command of a step goes to all its units at once. The run commands only the units the
// ticket of its Execute (or Resume) allows: a stop of any one of them ends the run as stopped.
// A newer Execute or Resume ends one still arming the units before it starts.
class StepSequencer {
public:
    // `wallClock` gives the time of day of the estimated finish.
    StepSequencer(ConsoleContext& context, UnitSupervisor& supervisor, TimerService& timers,
                  StepDisplay& display,
                  OperatorLog::WallClock wallClock = std::chrono::system_clock::now);

    void onTimer(int timerId);

    // Execute: checks the move range and the units, arms the units, starts afresh from startFrame
    // (the end frame when startFrame lies beyond it).
    void StartStepping(OutcomeHandler told = {});
    // Resume from frame F: after a stop or a failure, starts like Execute but at the frame after
    // F, the last frame position shot, and goes on counting the same run. Nothing when no resume
    // is offered.
    void ResumeStepping(OutcomeHandler told = {});
    // Forward Step: starts the next take while waiting at a frame in single-step mode.
    void ForwardStep(OutcomeHandler told = {});
    // Stop: a stop like the stop keys (every unit, every operation, the timer); the state and
    // the continuous setting are kept.
    void StopStepping(const OutcomeHandler& told = {});
    // The main window's stop inputs: ends continuous mode and the timer, sends nothing.
    void CancelStepping();
    // One step of the run; a tick falling due while the last one still waits is dropped.
    void StepTick();
    // Loads `frame` as the goto target of every connected unit at once unless one is busy (then
    // nothing is sent and the result says error 3).
    Task<StepCommandResult> GotoFrameAll(float frame);

    StepSettings& settings() { return settings_; }
    const StepSettings& settings() const { return settings_; }
    StepState stepState() const { return run_.state; }
    float currentFrame() const { return run_.currentFrame; }
    int tickCount() const { return run_.tickCount; }
    int pauseTicks() const { return run_.pauseTicks; }
    bool runActive() const { return run_.active; }
    // The frame a resume goes on after, while one is offered.
    std::optional<float> resumeAfter() const { return resumeAfter_; }
    // The run's figures now: its frame positions, exposures, time elapsed and left.
    StepFigures figures() const;
    // The figures the Step page's progress line shows, while a run is active: the machine-state
    // bar shows the same frame. `shown` is told each time the progress line changes.
    const std::optional<StepFigures>& figuresShown() const { return figuresShown_; }
    void onProgressShown(std::function<void()> shown) { progressShown_ = std::move(shown); }

private:
    // A fresh run, or with `resumeAfter` the run resumed after that frame.
    void pressStart(std::optional<float> resumeAfter, OutcomeHandler told);
    Task<void> startRun(std::optional<float> resumeAfter, OrderTicket ticket, OutcomeHandler told);
    void beginRun(OrderTicket ticket, std::optional<float> resumeAfter);
    void showProgressText(const std::string& text);
    Task<void> stepForward(OutcomeHandler told);
    Task<void> runTick();
    Task<void> runStep();
    Task<void> moveToFrame();
    Task<void> sendGoto();
    Task<void> waitArrival();
    Task<void> pauseBeforeTake();
    Task<void> expose();
    Task<void> waitExposed();

    // Sends `request` to `units` on the run's ticket; the first failure in index order.
    Task<StepCommandResult> commandRunUnits(std::vector<int> units, command::Request request);
    void showGotoReplies(const std::vector<int>& units, const UnitsAnswered& answered);
    void finishRun();
    // The run fails: it ends at the frame under way, every unit is sent Stop, and the operator
    // is told why (`end.by`).
    void failRun(const StepRunEnd& end);
    void stopUnitsStillGoing(const OrderTicket& ticket, const std::vector<int>& units,
                             std::string_view pressed);
    // The run ends for `why`; a resume is offered when `resumable` and a frame was shot. Its
    // end is told to context.stepRunEnds.
    void endRun(const std::string& why, bool resumable, const StepRunEnd& end);
    // A take is complete: its frame position counts as shot and the run moves on.
    void positionShot();
    void showProgress();
    // Logs the figures when the run has passed another tenth of its frame positions.
    void logTenths();
    std::optional<int> firstLostUnit() const;
    // The ticket of the run's Execute or Resume (a fresh one before any).
    OrderTicket runTicket() const;
    // A unit the run drives was stopped since its Execute (by a per-unit Stop, say).
    std::optional<int> firstStoppedUnit() const;
    void startTake();
    Task<bool> armUnits(OrderTicket ticket, const char* command, OutcomeHandler told);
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

    // The run under way, or the last one; nothing ran before the first Execute.
    StepRun run_;
    bool ticking_ = false;

    OperatorLog::WallClock wallClock_;
    // The figures the progress line shows now, and who hears that it changed.
    std::optional<StepFigures> figuresShown_;
    std::function<void()> progressShown_;
    std::optional<float> resumeAfter_;
    // An Execute or Resume still arming the units; a stop ends it like everything else.
    TaskScope starting_;
    Operations operations_;
};

}  // namespace orvanta

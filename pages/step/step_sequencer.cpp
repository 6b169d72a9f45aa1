/*
 * Runs a step run: the units of the take go to one frame after another and are exposed at each, up
 * to the end of the move. A press of Execute or Resume arms the units in startRun, which then
 * fills run_ and starts the step timer; from there each tick goes through runTick into runStep,
 * which acts on run_.state. The states lead from moving to the frame through Goto, arrival, an
 * optional pause or wait for the operator, and exposure, back to moving. After sending commands
 * the run takes a poll mark, and the steps that read unit states wait for a poll newer than it.
 * Every way a run is ended here meets in endRun, which writes the summary, keeps the frame to
 * resume after and tells the listeners.
 */
#include "pages/step/step_sequencer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <optional>
#include <string>
#include <vector>

#include "base/scoped_flag.h"
#include "base/truncate_to_int.h"
#include "console/take_readiness.h"
#include "pages/step/step_frames.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

// The step run's boxes replace each other: the operator reads the latest.
constexpr const char* kStepBoxes = "Step run";

// runTick counts a tick before the step looks at the count, so 2 holds back the first tick after a
// reset and lets the second act.
constexpr int kTicksBeforeGotoFrame = 2;
constexpr int kTicksBeforeGoto = 3;
// An exposure is counted from this many ticks after it was triggered.
constexpr int kTicksBeforeExposureCounted = 3;
// Divided as doubles, so a timer period that does not go evenly into a second keeps its fraction
// until the pause is turned into ticks.
constexpr double kTicksPerSecond = 1000.0 / kStepTimerPeriodMs;
constexpr int kTenths = 10;

// The units in the take that are busy: the units out of it are none of the run's business.
std::vector<int> BusyUnits(const UnitTable& table) {
    std::vector<int> busy;
    for (int unit : table.unitsInTake()) {
        if (table.isBusy(unit)) {
            busy.push_back(unit);
        }
    }
    return busy;
}

std::optional<int> FirstBusyUnit(const UnitTable& table) {
    const std::vector<int> busy = BusyUnits(table);
    return busy.empty() ? std::nullopt : std::optional<int>(busy.front());
}

// How a unit's answer to `command` ends the run, `by` saying why: "Tarlo 2 refused Expose
// (error 3)", or "Tarlo 2 did not answer Expose".
StepRunEnd FailureEnd(const StepCommandResult& result, const char* command) {
    // A broken connection counts as Failed and any other error code as Refused, so listeners can
    // tell silence from a no. Units are numbered from 0 in the code and from 1 in texts.
    StepRunEnd end;
    if (result.error == protocol::error_code::kConnectionBroken) {
        end.kind = StepRunEnd::Kind::Failed;
        end.by = FormatBounded("Tarlo %d did not answer %s", result.unit + 1, command);
    } else {
        end.kind = StepRunEnd::Kind::Refused;
        end.by =
            FormatBounded("Tarlo %d refused %s (error %d)", result.unit + 1, command, result.error);
    }
    // A negative unit means that no single unit is to blame; the field then stays empty.
    if (result.unit >= 0) {
        end.unit = result.unit;
    }
    return end;
}

// Reduces the answers of many units to one result. An answer that failed goes ahead of a unit that
// was not reached, and without either the default result is returned, which the callers read as
// success.
StepCommandResult FirstFailure(const UnitsAnswered& answered) {
    if (const std::optional<UnitsAnswered::Answer> failure = answered.firstFailure()) {
        return {failure->unit, failure->reply.errorCode()};
    }
    const std::vector<int> missed = answered.notReached();
    if (!missed.empty()) {
        return {missed.front(), protocol::error_code::kConnectionBroken};
    }
    return {};
}

// Exposures at each frame position: a fraction of Frames Per Take rounds up, and there is at
// least one.
int ExposuresPerTake(float framesPerTake) {
    // 2.5 gives 3, and 0.2 or a negative value gives 1. waitExposed reaches the same counts by
    // comparing whole exposures with the unrounded setting; change both together, or the total
    // shown will not match what is shot.
    return std::max(1, TruncateToInt(std::ceil(static_cast<double>(framesPerTake))));
}

}  // namespace

StepSequencer::StepSequencer(ConsoleContext& context, UnitSupervisor& supervisor,
                             TimerService& timers, StepDisplay& display,
                             OperatorLog::WallClock wallClock)
    : context_(context),
      supervisor_(supervisor),
      timers_(timers),
      display_(display),
      wallClock_(std::move(wallClock)),
      // Every stop, from whatever page or key, stops the run too, and an Execute still arming.
      operations_(context, [this] {
          // A stop can come while the units are still being armed. No run is active then, so
          // endRun returns at once and cancelling the start is what takes effect.
          starting_.CancelAll();
          timers_.stop(kStepTimerId);
          endRun("stopped", true, {StepRunEnd::Kind::Stopped});
      }) {
    // While the units are being armed run_.active is still false, so a pending start has to be
    // asked for separately.
    operations_.Describe("the step run", [this] { return run_.active || !starting_.empty(); });
}

void StepSequencer::onTimer(int timerId) {
    if (timerId == kStepTimerId) {
        StepTick();
    }
}

// Without a frame to resume after, the run starts afresh from the Start Frame setting.
void StepSequencer::StartStepping(OutcomeHandler told) {
    pressStart(std::nullopt, std::move(told));
}

// resumeAfter_ is set by endRun and cleared by beginRun, so it is never set while a run is active:
// Resume is refused then, whereas Execute replaces the run.
void StepSequencer::ResumeStepping(OutcomeHandler told) {
    if (resumeAfter_) {
        pressStart(resumeAfter_, std::move(told));
    } else {
        context_.outcomes.tell(Refused("Resume", {"no stopped run to resume"}), told);
    }
}

// A newer press ends one still arming before it starts.
void StepSequencer::pressStart(std::optional<float> resumeAfter, OutcomeHandler told) {
    starting_.CancelAll();
    // The start is kept in starting_ and not in operations_ because startRun ends everything
    // running in operations_ and would otherwise end itself.
    starting_.Spawn(startRun(
        resumeAfter,
        OrderTicket(context_.orders, resumeAfter ? "Resume" : "Execute", OrderTicket::Scope::Take),
        std::move(told)));
}

// Checks the press, ends the run under way, arms the units and only then sets up the new run. The
// checks come before anything is ended, so a press refused by them leaves the run under way going;
// once arming has begun, the old run is over even if arming fails.
Task<void> StepSequencer::startRun(std::optional<float> resumeAfter, OrderTicket ticket,
                                   OutcomeHandler told) {
    const char* command = resumeAfter ? "Resume" : "Execute";
    // An end of 0 or a start of -1 is taken to mean that no move range has been uploaded.
    if (settings_.moveEnd == 0.0f || settings_.moveStart == -1.0f) {
        context_.outcomes.tell(Refused(command, {"Please upload move data first"}), told);
        ShowPressBox(context_, ticket, BoxMessage("Please upload move data first"), kStepBoxes);
        co_return;
    }
    if (RefuseUnreadyTake(context_, command, TakeNeed::Run, "is in a run state", told)) {
        co_return;
    }
    // A run over no units would report the whole move as shot.
    const char* noUnits = !context_.unitTable.anyConnected()         ? "No Tarlo connected"
                          : context_.unitTable.unitsInTake().empty() ? "No Tarlo in the take"
                                                                     : nullptr;
    if (noUnits != nullptr) {
        StatusPrintf(context_.reporter, "%s", noUnits);
        context_.outcomes.tell(Refused(command, {noUnits}), told);
        co_return;
    }
    // The run under way, if any, gives way: its step waiting on a unit ends here.
    operations_.EndRunning();
    timers_.stop(kStepTimerId);
    // Does nothing when no run is active. Otherwise the old run gets its summary and, if it has
    // shot a position, stays open to Resume in case the arming below fails.
    endRun("started again", true, {StepRunEnd::Kind::Stopped, command});
    const bool armed = co_await armUnits(ticket, command, told);
    if (!armed) {
        co_return;
    }
    // The frame shown, the timer and the progress line all work on run_, so the new run must be in
    // place before them.
    beginRun(std::move(ticket), resumeAfter);
    display_.showFramePosition(frameShown());
    timers_.start(kStepTimerId, kStepTimerPeriodMs);
    showProgress();
    CommandOutcome started;
    started.command = command;
    started.sent = true;
    started.text = FormatBounded("Step run started at frame %d", frameShown());
    context_.outcomes.tell(started, told);
}

// A fresh run replaces the last one whole; a resumed one carries on with what it has shot.
void StepSequencer::beginRun(OrderTicket ticket, std::optional<float> resumeAfter) {
    // Both kinds of run replace run_, but a resumed one first takes over the shot record:
    // positions, exposures, timing, last frame and tenths logged. With a step of 5 and frame 10
    // shot last, it begins at 15; a fresh run begins at the Start Frame, or at the end frame when
    // that lies beyond the end.
    const Scheduler::Clock::time_point now = context_.scheduler.now();
    StepRun::Shot shot;
    if (resumeAfter) {
        shot = std::move(run_.shot);
        shot.timing.resume(now);
    } else {
        shot.timing.start(now);
    }
    run_ = StepRun{std::move(ticket),
                   resumeAfter ? NextRunFrame(*resumeAfter, settings_)
                               : FirstRunFrame(settings_.startFrame, settings_),
                   std::move(shot), true, StepState::StepMoveToFrame};
    resumeAfter_.reset();
    display_.offerResume(std::nullopt);
}

// A forward run followed by a stop brings every unit in the take into a state that takes a goto
// target. A
// unit that refuses the forward run, or is not reached, fails the arming: every unit it armed
// is stopped, so none is left running to the move's start.
Task<bool> StepSequencer::armUnits(OrderTicket ticket, const char* command, OutcomeHandler told) {
    // The units the run arms: those in the take at the press; a switch thrown meanwhile does not
    // leave one of them running.
    const std::vector<int> units = context_.unitTable.unitsInTake();
    // The ticket and the unit list belong to this coroutine, so they stay valid and unchanged
    // while it waits for the answers.
    const UnitsAnswered run = co_await CommandUnits(context_, ticket, units, command::ForwardRun());
    const StepCommandResult failure = FirstFailure(run);
    if (failure.failed()) {
        // Only units that were reached can have started running, so only those are stopped.
        stopUnitsStillGoing(ticket, run.reached(), "Step run not started");
        StatusPrintf(context_.reporter, "Tarlo %d error %d\n", failure.unit + 1, failure.error);
        const std::string refusal = FormatBounded("Tarlo %d not ready to run", failure.unit + 1);
        CommandOutcome outcome = Sent(command, run, "");
        outcome.text = std::string(command) + " failed: " + refusal;
        context_.outcomes.tell(outcome, told);
        ShowPressBox(context_, ticket, BoxMessage(refusal), kStepBoxes);
        co_return false;
    }
    StatusPrintf(context_.reporter, "Forward Run sent to All ");
    co_await CommandUnits(context_, ticket, units, command::Stop());
    markCommandsSent();
    co_return true;
}

// Lets a run that is waiting for the operator shoot the frame it stands at.
void StepSequencer::ForwardStep(OutcomeHandler told) {
    operations_.Spawn(stepForward(std::move(told)));
}

Task<void> StepSequencer::stepForward(OutcomeHandler told) {
    if (run_.state != StepState::StepWaitForStep) {
        const std::string invalid =
            FormatBounded("Invalid Step State %d", static_cast<int>(run_.state));
        StatusPrintf(context_.reporter, "%s", invalid.c_str());
        context_.outcomes.tell(Refused("Forward Step", {invalid}), told);
        ShowPressBox(context_, OrderTicket(context_.orders),
                     BoxMessage("System is not ready to step, use Run Button\n"), kStepBoxes);
        co_return;
    }
    // Collects every busy unit, not just the first, so that the refusal names all those the
    // operator has to wait for.
    std::vector<std::string> refusals;
    for (int unit : BusyUnits(context_.unitTable)) {
        refusals.push_back(FormatBounded("Tarlo %d is not ready", unit + 1));
        StatusPrintf(context_.reporter, "%s", refusals.back().c_str());
    }
    if (!refusals.empty()) {
        StatusPrintf(context_.reporter, "Not ready for Forward Step ");
        context_.outcomes.tell(Refused("Forward Step", refusals), told);
        co_return;
    }
    StatusPrintf(context_.reporter, "Forward Step ");
    // Only sets the state; the exposure itself is sent by the next timer tick.
    startTake();
    CommandOutcome stepped;
    stepped.command = "Forward Step";
    stepped.sent = true;
    stepped.text = "Forward Step ";
    context_.outcomes.tell(stepped, told);
}

// Does not end the run itself: the stop reaches it through the callback given to operations_ in
// the constructor.
void StepSequencer::StopStepping(const OutcomeHandler& told) {
    const StopPath::Outcome stopped = supervisor_.StopEverything("Stop (Step page)");
    AnswerCaller(told, StopCommandOutcome("Stop (Step page)", stopped, "Step run stopped"));
}

void StepSequencer::CancelStepping() {
    // Before that there is no view, and unchecking the box would go through a null pointer in
    // StepPage.
    if (!display_.windowCreated()) {
        return;
    }
    settings_.continuous = 0;
    display_.uncheckContinuous();
    timers_.stop(kStepTimerId);
}

// Sends the frame to all units of the take or to none: a single busy one holds it back. That case
// returns unit -1, which moveToFrame takes as a reason to try again, whereas a failure of a
// particular unit ends the run.
Task<StepCommandResult> StepSequencer::GotoFrameAll(float frame) {
    if (const std::optional<int> busy = FirstBusyUnit(context_.unitTable)) {
        StatusPrintf(context_.reporter, "Tarlo %d is in run state %d", *busy + 1,
                     context_.unitTable.units[*busy].runState);
        co_return StepCommandResult{-1, protocol::error_code::kIllegalRunState};
    }
    const UnitsAnswered answered = co_await CommandUnits(
        context_, runTicket(), context_.unitTable.unitsInTake(), command::GotoFrame(frame));
    // If nothing was written, no unit's state can have changed through it, and the old mark stays
    // good.
    if (answered.anyWritten()) {
        markCommandsSent();
    }
    // Only the text is cut to a whole number; the units are sent the frame with its fraction.
    const std::string sent = FormatBounded("Goto Frame %d sent to All ", TruncateToInt(frame));
    StatusPrintf(context_.reporter, "%s", answered.acknowledgement(sent).c_str());
    co_return FirstFailure(answered);
}

// Takes the units by value because the coroutine may still need them after it has been suspended.
Task<StepCommandResult> StepSequencer::commandRunUnits(std::vector<int> units,
                                                       command::Request request) {
    const UnitsAnswered answered =
        co_await CommandUnits(context_, runTicket(), std::move(units), request);
    if (answered.anyWritten()) {
        markCommandsSent();
    }
    co_return FirstFailure(answered);
}

void StepSequencer::StepTick() {
    // A tick that falls due while this one still waits (for a unit, or inside a message box it
    // raised) is dropped: running it would act on a step that is still half done.
    if (!ticking_) {
        operations_.Spawn(runTick());
    }
}

Task<void> StepSequencer::runTick() {
    // Held until the coroutine finishes, across all its waits, so that StepTick can drop the ticks
    // falling due meanwhile. Dropped ticks are not counted either: tickCount is the number of
    // ticks carried out, not a measure of time.
    const ScopedFlag ticking(ticking_);
    ++run_.tickCount;
    // Looked at before the links, so a unit that was both stopped and lost ends the run as
    // stopped, not as failed.
    if (const std::optional<int> stopped = firstStoppedUnit(); stopped && run_.active) {
        endRun("stopped", true, {StepRunEnd::Kind::Stopped, "", stopped});
        co_return;
    }
    if (const std::optional<int> lost = firstLostUnit(); lost && run_.active) {
        const StepRunEnd linkLost{StepRunEnd::Kind::Failed,
                                  FormatBounded("Tarlo %d link lost", *lost + 1), lost};
        failRun(linkLost);
        co_return;
    }
    co_await runStep();
    // If the step has just ended the run, this does nothing, and the summary written by endRun
    // stays on the page.
    showProgress();
}

// A unit in the take still marked connected whose link the console gave up.
std::optional<int> StepSequencer::firstLostUnit() const {
    for (int unit : context_.unitTable.unitsInTake()) {
        if (!context_.link(unit).isUp()) {
            return unit;
        }
    }
    return std::nullopt;
}

// The run's commands go out under the ticket of the press that began it, also after endRun, which
// leaves the ticket in place. A new ticket serves only where no run has begun yet.
OrderTicket StepSequencer::runTicket() const {
    return run_.ticket.value_or(OrderTicket(context_.orders, "Step run", OrderTicket::Scope::Take));
}

// A unit counts as stopped once the ticket the run was started with no longer allows it. Without a
// ticket none does.
std::optional<int> StepSequencer::firstStoppedUnit() const {
    for (int unit : context_.unitTable.unitsInTake()) {
        if (run_.ticket && !run_.ticket->allows(unit)) {
            return unit;
        }
    }
    return std::nullopt;
}

Task<void> StepSequencer::runStep() {
    switch (run_.state) {
        case StepState::StepMoveToFrame:
            co_await moveToFrame();
            break;
        case StepState::StepSendGoto:
            co_await sendGoto();
            break;
        case StepState::StepWaitArrival:
            co_await waitArrival();
            break;
        case StepState::StepPause:
            co_await pauseBeforeTake();
            break;
        case StepState::StepExpose:
            co_await expose();
            break;
        case StepState::StepWaitExposed:
            co_await waitExposed();
            break;
        // Nothing to do, but the ticks go on while the run waits for the operator, so runTick
        // still notices a stopped unit or a lost link.
        case StepState::StepIdle:
        case StepState::StepWaitForStep:
            break;
    }
}

Task<void> StepSequencer::moveToFrame() {
    // The count is not reset when a unit turns out to be busy below, which is why the attempt is
    // repeated on every following tick.
    if (run_.tickCount < kTicksBeforeGotoFrame || !unitsReportedSinceCommands()) {
        co_return;
    }
    display_.showFramePosition(frameShown());
    const StepCommandResult result = co_await GotoFrameAll(run_.currentFrame);
    if (result.failed() && result.unit < 0) {
        // A unit is busy: retried on every tick until none is or the operator steps in.
        SetStepStatus("Move to frame %d error %d", frameShown(), result.error);
        co_return;
    }
    if (result.failed()) {
        failRun(FailureEnd(result, "Goto Frame"));
        co_return;
    }
    // From here the units hold the target but do not move yet; the Goto follows in its own state,
    // once a newer poll shows which of them are ready for it.
    run_.state = StepState::StepSendGoto;
    SetStepStatus("Ready to Move to frame %d", frameShown());
    run_.tickCount = 0;
}

Task<void> StepSequencer::sendGoto() {
    if (run_.tickCount < kTicksBeforeGoto || !unitsReportedSinceCommands()) {
        co_return;
    }
    // Read once before the wait, so the replies are shown for the same units the Goto was chosen
    // from.
    const std::vector<int> taking = context_.unitTable.unitsInTake();
    std::vector<int> gotoReady;
    for (int unit : taking) {
        // A unit in any other state is sent no Goto, but still gets its line from showGotoReplies.
        if (context_.unitTable.units[unit].runState == run_state::kGotoReady) {
            gotoReady.push_back(unit);
        }
    }
    const UnitsAnswered answered =
        co_await CommandUnits(context_, runTicket(), gotoReady, command::Goto());
    showGotoReplies(taking, answered);
    if (answered.anyWritten()) {
        markCommandsSent();
    }
    if (const StepCommandResult failure = FirstFailure(answered); failure.failed()) {
        failRun(FailureEnd(failure, "Goto"));
        co_return;
    }
    run_.tickCount = 0;
    run_.state = StepState::StepWaitArrival;
    SetStepStatus("Going to frame %d", frameShown());
}

// One text per unit, in unit order: its Goto's outcome, or the state that kept it from one.
void StepSequencer::showGotoReplies(const std::vector<int>& units, const UnitsAnswered& answered) {
    for (int unit : units) {
        const auto answer =
            std::find_if(answered.answers().begin(), answered.answers().end(),
                         [unit](const UnitsAnswered::Answer& each) { return each.unit == unit; });
        if (answer == answered.answers().end()) {
            StatusPrintf(context_.reporter, "Tarlo %d state", unit + 1);
        } else if (const std::int16_t error = answer->reply.errorCode(); error != 0) {
            StatusPrintf(context_.reporter, "Tarlo %d error %d on send Goto", unit + 1, error);
        } else {
            StatusPrintf(context_.reporter, "Tarlo %d sent Goto", unit + 1);
        }
    }
}

Task<void> StepSequencer::waitArrival() {
    // Without a newer poll the table could still show the states from before the Goto, and units
    // about to move would pass for arrived.
    if (!unitsReportedSinceCommands()) {
        co_return;
    }
    if (const std::optional<int> busy = FirstBusyUnit(context_.unitTable)) {
        StatusPrintf(context_.reporter, "Tarlo %d still moving", *busy + 1);
        co_return;
    }
    // Exact comparison works on these floats because NextRunFrame returns moveEnd itself when a
    // step would pass it. From 0 to 10 by 4 the run goes to 0, 4, 8 and then 10, not 12: three
    // positions are shot and the fourth ends the run.
    if (run_.currentFrame == settings_.moveEnd) {
        finishRun();
        co_return;
    }
    SetStepStatus("Ready for frame %d", frameShown());
    if (settings_.continuous == 0) {
        run_.state = StepState::StepWaitForStep;
    } else if (settings_.pauseBeforeTake > 0.0f) {
        run_.state = StepState::StepPause;
        // Cut to whole ticks, so a pause shorter than one timer period becomes 0, and the next
        // tick exposes.
        run_.pauseTicks = TruncateToInt(settings_.pauseBeforeTake * kTicksPerSecond);
    } else {
        startTake();
    }
    // Starts the pause count at the arrival.
    run_.tickCount = 0;
}

// The end frame is moved to but not shot; the box opens before the text that follows it, and
// nothing waits for it.
void StepSequencer::finishRun() {
    const int endFrame = frameShown();
    SetStepStatus("Done");
    // Not resumable: the run has reached the end, so no Resume is offered.
    endRun("Done", false, {StepRunEnd::Kind::Done});
    ShowPressBox(context_, runTicket(), BoxMessage("Done", BoxMessage::Kind::Information),
                 kStepBoxes);
    StatusPrintf(context_.reporter, "Shot up to frame %d", endFrame);
}

// Units left waiting in Goto Ready would refuse every later command as busy, and units already
// moving or exposing belong to a run that has ended: all are stopped.
void StepSequencer::failRun(const StepRunEnd& end) {
    const std::string text =
        FormatBounded("Step run stopped at frame %d: %s", frameShown(), end.by.c_str());
    // Passed as an argument and not as the format, so a percent sign in the reason is shown as it
    // is.
    SetStepStatus("%s", text.c_str());
    // Ended before the units are stopped: should that stop also reach the callback of operations_,
    // it finds the run inactive, and the failure stays the recorded reason.
    endRun(end.by, true, end);
    stopUnitsStillGoing(runTicket(), context_.orders.addressed(context_.unitTable),
                        "Step run stopped");
    ShowPressBox(context_, runTicket(), BoxMessage(text), kStepBoxes);
}

// A refusal of the take has already stopped every unit of it: those are not stopped twice.
void StepSequencer::stopUnitsStillGoing(const OrderTicket& ticket, const std::vector<int>& units,
                                        std::string_view pressed) {
    // Leaves only the units the ticket still allows; when there are none, no stop is sent.
    const std::vector<int> going = ticket.allowed(units);
    if (!going.empty()) {
        supervisor_.StopUnits(going, pressed);
    }
}

void StepSequencer::endRun(const std::string& why, bool resumable, const StepRunEnd& end) {
    // The first reason to end a run counts. Later calls return here, so there is one summary and
    // one notice to the listeners per run.
    if (!run_.active) {
        return;
    }
    run_.active = false;
    timers_.stop(kStepTimerId);
    const Scheduler::Clock::time_point now = context_.scheduler.now();
    // The clock has to stand before the elapsed time is read for the summary.
    run_.shot.timing.stop(now);
    const std::chrono::seconds elapsed =
        std::chrono::floor<std::chrono::seconds>(run_.shot.timing.elapsed(now));
    const std::string summary =
        FormatBounded("Step run: frames shot %d, exposures %lld, elapsed %s; ended: %s at frame %d",
                      run_.shot.positions, static_cast<long long>(run_.shot.exposures),
                      DurationText(elapsed).c_str(), why.c_str(), frameShown());
    context_.log.addEvent(summary);
    // Cleared before the summary is shown, so whoever progressShown_ tells finds no figures of an
    // active run.
    figuresShown_.reset();
    showProgressText(summary);
    // lastFrame is carried over by a resume, so a resumed run stopped before it shoots anything
    // new can be resumed again from the same place. A run that has shot nothing leaves no offer.
    if (resumable && run_.shot.lastFrame) {
        resumeAfter_ = run_.shot.lastFrame;
        display_.offerResume(TruncateToInt(*run_.shot.lastFrame));
    }
    // Comes last, when the run is already inactive and its resume frame is set.
    context_.stepRunEnds.tell(end);
}

Task<void> StepSequencer::pauseBeforeTake() {
    // With 5 pause ticks, four ticks return here and the fifth exposes. With 0 or 1 the first one
    // does.
    if (run_.tickCount < run_.pauseTicks) {
        co_return;
    }
    startTake();
    // Exposes in the same tick, so the pause is not lengthened by another one.
    co_await expose();
}

// Begins the exposures of one frame position. Further exposures of the same position go back to
// StepExpose directly, without passing here, so their count carries on.
void StepSequencer::startTake() {
    run_.takeExposures = 0;
    run_.state = StepState::StepExpose;
}

Task<void> StepSequencer::expose() {
    SetStepStatus("Expose frame %d", frameShown());
    // Makes waitExposed count its ticks from this exposure.
    run_.tickCount = 0;
    std::vector<int> cameras;
    for (int unit : context_.unitTable.unitsInTake()) {
        if (settings_.hasCamera[unit] != 0) {
            cameras.push_back(unit);
        }
    }
    const StepCommandResult result = co_await commandRunUnits(cameras, command::Expose());
    // The frame counts as not shot: a resume shoots it again.
    if (result.failed()) {
        failRun(FailureEnd(result, "Expose"));
        co_return;
    }
    // Set only after the command has succeeded, so an exposure that failed is never waited for or
    // counted.
    run_.state = StepState::StepWaitExposed;
}

Task<void> StepSequencer::waitExposed() {
    // A poll from before the Expose could show the units as not busy, and the exposure would be
    // counted too early.
    if (!unitsReportedSinceCommands()) {
        co_return;
    }
    const std::optional<int> busy = FirstBusyUnit(context_.unitTable);
    if (busy) {
        StatusPrintf(context_.reporter, "Tarlo %d still exposing", *busy + 1);
    }
    if (run_.tickCount < kTicksBeforeExposureCounted || busy) {
        co_return;
    }
    ++run_.takeExposures;
    run_.tickCount = 0;
    // With 2.5 frames per take the first two exposures fall short and the third completes the
    // position.
    if (static_cast<float>(run_.takeExposures) >= settings_.framesPerTake) {
        run_.state = StepState::StepMoveToFrame;
        SetStepStatus("Exposed frame %d", frameShown());
        // Must follow the change of state: figures() adds takeExposures while a take is under way,
        // and would count this position's exposures twice.
        positionShot();
    } else {
        run_.state = StepState::StepExpose;
        SetStepStatus("Expose next frame this take %d", frameShown());
    }
}

void StepSequencer::positionShot() {
    // Recorded before currentFrame moves on, since Resume continues after the frame that was shot
    // last.
    run_.shot.lastFrame = run_.currentFrame;
    ++run_.shot.positions;
    run_.shot.exposures += run_.takeExposures;
    run_.shot.timing.positionShot(context_.scheduler.now());
    // Moved on before the tenths are logged, so that the positions left no longer include the one
    // just shot.
    run_.currentFrame = NextRunFrame(run_.currentFrame, settings_);
    logTenths();
}

StepFigures StepSequencer::figures() const {
    const Scheduler::Clock::time_point now = context_.scheduler.now();
    // The exposures of the position under way are not yet in shot.exposures and are added only in
    // these two states.
    const bool takeUnderWay =
        run_.state == StepState::StepExpose || run_.state == StepState::StepWaitExposed;
    StepFigures figures;
    figures.position = run_.shot.positions + 1;
    figures.exposures = run_.shot.exposures + (takeUnderWay ? run_.takeExposures : 0);
    figures.elapsed = std::chrono::floor<std::chrono::seconds>(run_.shot.timing.elapsed(now));
    const std::optional<int> left = PositionsLeft(run_.currentFrame, settings_);
    // Without a count of positions there is no total, no time left and no finish either; the rest
    // is still shown.
    if (!left) {
        return figures;
    }
    // With 2 positions shot and 23 left there are 25 in all, and the third is under way. On the
    // way to the end frame none is left, and the limit below keeps the line from reading 26 of 25.
    figures.positions = run_.shot.positions + *left;
    figures.position = std::min(figures.position, *figures.positions);
    // What has been shot plus what is to come: 4 exposures so far and 2 at each of 23 positions
    // make 50. Multiplied in 64 bits, so a long run cannot overflow an int.
    figures.exposuresInAll =
        run_.shot.exposures + std::int64_t{ExposuresPerTake(settings_.framesPerTake)} * *left;
    figures.left = run_.shot.timing.left(*left, now);
    if (figures.left) {
        figures.finish = wallClock_() + *figures.left;
    }
    return figures;
}

void StepSequencer::showProgress() {
    // An ended run keeps its summary on the page.
    if (run_.active) {
        figuresShown_ = figures();
        showProgressText(ProgressText(*figuresShown_));
    }
}

void StepSequencer::showProgressText(const std::string& text) {
    display_.showProgress(text);
    // Optional. It is called after figuresShown_ has been brought up to date, so a listener reads
    // figures that match the text.
    if (progressShown_) {
        progressShown_();
    }
}

void StepSequencer::logTenths() {
    const StepFigures now = figures();
    // Without a total there are no tenths, and a total of 0 must not reach the division.
    if (!now.positions || *now.positions <= 0) {
        return;
    }
    // Whole-number division: with 4 positions in all the log gets 20, 50, 70 and 100 percent, so a
    // short run skips tenths.
    const int tenth = std::min(kTenths, run_.shot.positions * kTenths / *now.positions);
    // With 25 positions, the third and fourth both give 1, and only the third is logged. The last
    // tenth logged survives a resume, so none is written twice.
    if (tenth <= run_.shot.tenthsLogged) {
        return;
    }
    run_.shot.tenthsLogged = tenth;
    context_.log.addEvent(FormatBounded("Step run %d%%: ", tenth * (100 / kTenths)) +
                          ProgressText(now));
}

// Called after the commands have gone out, so that only later polls count as showing their effect.
void StepSequencer::markCommandsSent() {
    run_.commandsPollMark = context_.unitTable.pollMarkNow();
}

bool StepSequencer::unitsReportedSinceCommands() const {
    return context_.hasFreshPollSince(run_.commandsPollMark);
}

// For texts, the slider and the label only. Moves and comparisons use the exact currentFrame, so
// 12.75 is shown as 12 but not moved to as 12.
int StepSequencer::frameShown() const {
    return TruncateToInt(run_.currentFrame);
}

void StepSequencer::SetStepStatus(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatBoundedV(format, args);
    va_end(args);
    display_.setStepStatus(text);
}

}  // namespace orvanta

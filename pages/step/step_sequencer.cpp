#include "pages/step/step_sequencer.h"

#include <cstdarg>
#include <optional>
#include <string>
#include <vector>

#include "base/scoped_flag.h"
#include "base/truncate_to_int.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

constexpr int kTicksBeforeGotoFrame = 2;
constexpr int kTicksBeforeGoto = 3;
// An exposure is counted from this many ticks after it was triggered.
constexpr int kTicksBeforeExposureCounted = 3;
constexpr double kTicksPerSecond = 1000.0 / kStepTimerPeriodMs;

std::vector<int> BusyUnits(const UnitTable& table) {
    std::vector<int> busy;
    for (int unit = 0; unit < kUnitCount; ++unit) {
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

// The reply that ended a send-until-error loop and the unit that sent it; unit -1 when no
// unit is connected.
struct LastReply {
    int unit = -1;
    CommandFrame reply{};
};

// Sends to the connected units in index order; the first error reply ends the loop, and the
// units after it get nothing.
template <typename Send>
Task<LastReply> SendUntilError(ConsoleContext& context, Send send) {
    LastReply last;
    for (int unit : ConnectedUnits(context)) {
        last = {unit, co_await send(unit)};
        if (last.reply.error != 0) {
            break;
        }
    }
    co_return last;
}

}  // namespace

StepSequencer::StepSequencer(ConsoleContext& context, UnitSupervisor& supervisor,
                             TimerService& timers, StepDisplay& display)
    : context_(context),
      supervisor_(supervisor),
      timers_(timers),
      display_(display),
      operations_(context, [this] { timers_.stop(kStepTimerId); }) {}

void StepSequencer::onTimer(int timerId) {
    if (timerId == kStepTimerId) {
        StepTick();
    }
}

void StepSequencer::StartStepping() {
    operations_.Spawn(startStepping());
}

Task<void> StepSequencer::startStepping() {
    if (settings_.moveEnd == 0.0f || settings_.moveStart == -1.0f) {
        co_await MessageBoxPrintf(context_.reporter, "Please upload move data first");
        co_return;
    }
    const std::vector<int> busy = BusyUnits(context_.unitTable);
    for (int unit : busy) {
        StatusPrintf(context_.reporter, "Tarlo %d is in a run state", unit + 1);
    }
    if (!busy.empty()) {
        co_return;
    }
    // A run over no units would report the whole move as shot.
    if (!context_.unitTable.anyConnected()) {
        StatusPrintf(context_.reporter, "No Tarlo connected");
        co_return;
    }
    const bool armed = co_await armUnits();
    if (!armed) {
        co_return;
    }
    currentFrame_ = settings_.startFrame;
    stepState_ = StepState::StepMoveToFrame;
    display_.showFramePosition(frameShown());
    timers_.start(kStepTimerId, kStepTimerPeriodMs);
    tickCount_ = 0;
}

// A forward run followed by a stop brings every unit into a state that takes a goto target.
Task<bool> StepSequencer::armUnits() {
    const LastReply run = co_await SendUntilError(
        context_, [&](int unit) { return command::ForwardRun(context_, unit); });
    if (run.reply.error != 0) {
        StatusPrintf(context_.reporter, "Tarlo %d error %d\n", run.unit + 1, run.reply.error);
        co_await MessageBoxPrintf(context_.reporter, "Tarlo %d not ready to run", run.unit + 1);
        co_return false;
    }
    StatusPrintf(context_.reporter, "Forward Run sent to All ");
    for (int unit : ConnectedUnits(context_)) {
        co_await command::Stop(context_, unit);
    }
    markCommandsSent();
    co_return true;
}

void StepSequencer::ForwardStep() {
    operations_.Spawn(forwardStep());
}

Task<void> StepSequencer::forwardStep() {
    if (stepState_ != StepState::StepWaitForStep) {
        StatusPrintf(context_.reporter, "Invalid Step State %d", static_cast<int>(stepState_));
        co_await MessageBoxPrintf(context_.reporter,
                                  "System is not ready to step, use Run Button\n");
        co_return;
    }
    const std::vector<int> busy = BusyUnits(context_.unitTable);
    for (int unit : busy) {
        StatusPrintf(context_.reporter, "Tarlo %d is not ready", unit + 1);
    }
    if (!busy.empty()) {
        StatusPrintf(context_.reporter, "Not ready for Forward Step ");
        co_return;
    }
    StatusPrintf(context_.reporter, "Forward Step ");
    startTake();
}

void StepSequencer::StopStepping() {
    supervisor_.StopEverything("Stop (Step page)");
}

void StepSequencer::CancelStepping() {
    if (!display_.windowCreated()) {
        return;
    }
    settings_.continuous = 0;
    display_.uncheckContinuous();
    timers_.stop(kStepTimerId);
}

Task<CommandFrame> StepSequencer::GotoFrameAll(float frame) {
    if (const std::optional<int> busy = FirstBusyUnit(context_.unitTable)) {
        StatusPrintf(context_.reporter, "Tarlo %d is in run state %d", *busy + 1,
                     context_.unitTable.units[*busy].runState);
        CommandFrame refused{};
        refused.error = protocol::error_code::kIllegalRunState;
        co_return refused;
    }
    const LastReply last = co_await SendUntilError(
        context_, [&](int unit) { return command::GotoFrame(context_, unit, frame); });
    if (last.unit >= 0) {
        markCommandsSent();
    }
    StatusPrintf(context_.reporter, "Goto Frame %d sent to All ", TruncateToInt(frame));
    co_return last.reply;
}

void StepSequencer::StepTick() {
    // A tick that falls due while this one still waits (for a unit, or inside a message box it
    // raised) is dropped: running it would act on a step that is still half done.
    if (!ticking_) {
        operations_.Spawn(stepTick());
    }
}

Task<void> StepSequencer::stepTick() {
    const ScopedFlag ticking(ticking_);
    ++tickCount_;
    co_await runStep();
}

Task<void> StepSequencer::runStep() {
    switch (stepState_) {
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
        case StepState::StepIdle:
        case StepState::StepWaitForStep:
            break;
    }
}

Task<void> StepSequencer::moveToFrame() {
    if (tickCount_ < kTicksBeforeGotoFrame || !unitsReportedSinceCommands()) {
        co_return;
    }
    display_.showFramePosition(frameShown());
    const CommandFrame result = co_await GotoFrameAll(currentFrame_);
    if (result.error != 0) {
        // Retried on every tick until the units take the frame or the operator steps in.
        SetStepStatus("Move to frame %d error %d", frameShown(), result.error);
        co_return;
    }
    stepState_ = StepState::StepSendGoto;
    SetStepStatus("Ready to Move to frame %d", frameShown());
    tickCount_ = 0;
}

Task<void> StepSequencer::sendGoto() {
    if (tickCount_ < kTicksBeforeGoto || !unitsReportedSinceCommands()) {
        co_return;
    }
    bool sentAny = false;
    for (int unit : ConnectedUnits(context_)) {
        if (context_.unitTable.units[unit].runState == run_state::kGotoReady) {
            co_await sendGotoTo(unit);
            sentAny = true;
        } else {
            StatusPrintf(context_.reporter, "Tarlo %d state", unit + 1);
        }
    }
    if (sentAny) {
        markCommandsSent();
    }
    tickCount_ = 0;
    stepState_ = StepState::StepWaitArrival;
    SetStepStatus("Going to frame %d", frameShown());
}

Task<void> StepSequencer::sendGotoTo(int unit) {
    const CommandFrame reply = co_await command::Goto(context_, unit);
    if (reply.error == 0) {
        StatusPrintf(context_.reporter, "Tarlo %d sent Goto", unit + 1);
    } else {
        StatusPrintf(context_.reporter, "Tarlo %d error %d on send Goto", unit + 1, reply.error);
    }
}

Task<void> StepSequencer::waitArrival() {
    if (!unitsReportedSinceCommands()) {
        co_return;
    }
    if (const std::optional<int> busy = FirstBusyUnit(context_.unitTable)) {
        StatusPrintf(context_.reporter, "Tarlo %d still moving", *busy + 1);
        co_return;
    }
    if (currentFrame_ == settings_.moveEnd) {
        co_await finishRun();
        co_return;
    }
    SetStepStatus("Ready for frame %d", frameShown());
    if (settings_.continuous == 0) {
        stepState_ = StepState::StepWaitForStep;
    } else if (settings_.pauseBeforeTake > 0.0f) {
        stepState_ = StepState::StepPause;
        pauseTicks_ = TruncateToInt(settings_.pauseBeforeTake * kTicksPerSecond);
    } else {
        startTake();
    }
    tickCount_ = 0;
}

// The end frame is moved to but not shot.
Task<void> StepSequencer::finishRun() {
    timers_.stop(kStepTimerId);
    co_await ShowMessageBox(context_.reporter, BoxMessage("Done", BoxMessage::Kind::Information));
    StatusPrintf(context_.reporter, "Shot up to frame %d", TruncateToInt(settings_.moveEnd));
}

Task<void> StepSequencer::pauseBeforeTake() {
    if (tickCount_ < pauseTicks_) {
        co_return;
    }
    startTake();
    co_await expose();
}

void StepSequencer::startTake() {
    takeExposures_ = 0;
    stepState_ = StepState::StepExpose;
}

Task<void> StepSequencer::expose() {
    SetStepStatus("Expose frame %d", frameShown());
    tickCount_ = 0;
    bool sentAny = false;
    for (int unit : ConnectedUnits(context_)) {
        if (settings_.hasCamera[unit] != 0) {
            co_await command::Expose(context_, unit);
            sentAny = true;
        }
    }
    if (sentAny) {
        markCommandsSent();
    }
    stepState_ = StepState::StepWaitExposed;
}

Task<void> StepSequencer::waitExposed() {
    if (!unitsReportedSinceCommands()) {
        co_return;
    }
    const std::optional<int> busy = FirstBusyUnit(context_.unitTable);
    if (busy) {
        StatusPrintf(context_.reporter, "Tarlo %d still exposing", *busy + 1);
    }
    if (tickCount_ < kTicksBeforeExposureCounted || busy) {
        co_return;
    }
    ++takeExposures_;
    tickCount_ = 0;
    if (static_cast<float>(takeExposures_) >= settings_.framesPerTake) {
        stepState_ = StepState::StepMoveToFrame;
        SetStepStatus("Exposed frame %d", frameShown());
        currentFrame_ += settings_.framesPerStep;
    } else {
        stepState_ = StepState::StepExpose;
        SetStepStatus("Expose next frame this take %d", frameShown());
    }
}

void StepSequencer::markCommandsSent() {
    commandsPollMark_ = context_.unitTable.pollMarkNow();
}

bool StepSequencer::unitsReportedSinceCommands() const {
    return context_.hasFreshPollSince(commandsPollMark_);
}

int StepSequencer::frameShown() const {
    return TruncateToInt(currentFrame_);
}

void StepSequencer::SetStepStatus(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatBoundedV(format, args);
    va_end(args);
    display_.setStepStatus(text);
}

}  // namespace orvanta

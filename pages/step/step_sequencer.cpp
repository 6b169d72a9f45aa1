#include "pages/step/step_sequencer.h"

#include <cstdarg>
#include <optional>
#include <string>
#include <vector>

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
LastReply SendUntilError(ConsoleContext& context, Send send) {
    LastReply last;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (!context.unitTable.isConnected(unit)) {
            continue;
        }
        last = {unit, send(unit)};
        if (last.reply.error != 0) {
            break;
        }
    }
    return last;
}

}  // namespace

StepSequencer::StepSequencer(ConsoleContext& context, TimerService& timers, StepDisplay& display)
    : context_(context), timers_(timers), display_(display) {}

void StepSequencer::onTimer(int timerId) {
    if (timerId == kStepTimerId) {
        StepTick();
    }
}

void StepSequencer::StartStepping() {
    if (settings_.moveEnd == 0.0f || settings_.moveStart == -1.0f) {
        MessageBoxPrintf(context_.reporter, "Please upload move data first");
        return;
    }
    const std::vector<int> busy = BusyUnits(context_.unitTable);
    for (int unit : busy) {
        StatusPrintf(context_.reporter, "Tarlo %d is in a run state", unit + 1);
    }
    if (!busy.empty()) {
        return;
    }
    // A run over no units would report the whole move as shot.
    if (!context_.unitTable.anyConnected()) {
        StatusPrintf(context_.reporter, "No Tarlo connected");
        return;
    }
    if (!armUnits()) {
        return;
    }
    currentFrame_ = settings_.startFrame;
    stepState_ = StepState::StepMoveToFrame;
    display_.showFramePosition(frameShown());
    timers_.start(kStepTimerId, kStepTimerPeriodMs);
    tickCount_ = 0;
}

// A forward run followed by a stop brings every unit into a state that takes a goto target.
bool StepSequencer::armUnits() {
    const LastReply run =
        SendUntilError(context_, [&](int unit) { return command::ForwardRun(context_, unit); });
    if (run.reply.error != 0) {
        StatusPrintf(context_.reporter, "Tarlo %d error %d\n", run.unit + 1, run.reply.error);
        MessageBoxPrintf(context_.reporter, "Tarlo %d not ready to run", run.unit + 1);
        return false;
    }
    StatusPrintf(context_.reporter, "Forward Run sent to All ");
    command::ForEachConnectedUnit(context_, [&](int unit) { command::Stop(context_, unit); });
    markCommandsSent();
    return true;
}

void StepSequencer::ForwardStep() {
    if (stepState_ != StepState::StepWaitForStep) {
        StatusPrintf(context_.reporter, "Invalid Step State %d", static_cast<int>(stepState_));
        MessageBoxPrintf(context_.reporter, "System is not ready to step, use Run Button\n");
        return;
    }
    const std::vector<int> busy = BusyUnits(context_.unitTable);
    for (int unit : busy) {
        StatusPrintf(context_.reporter, "Tarlo %d is not ready", unit + 1);
    }
    if (!busy.empty()) {
        StatusPrintf(context_.reporter, "Not ready for Forward Step ");
        return;
    }
    StatusPrintf(context_.reporter, "Forward Step ");
    startTake();
}

void StepSequencer::StopStepping() {
    command::ForEachConnectedUnit(context_, [&](int unit) { command::Stop(context_, unit); });
    timers_.stop(kStepTimerId);
}

void StepSequencer::CancelStepping() {
    if (!display_.windowCreated()) {
        return;
    }
    settings_.continuous = 0;
    display_.uncheckContinuous();
    timers_.stop(kStepTimerId);
}

CommandFrame StepSequencer::GotoFrameAll(float frame) {
    if (const std::optional<int> busy = FirstBusyUnit(context_.unitTable)) {
        StatusPrintf(context_.reporter, "Tarlo %d is in run state %d", *busy + 1,
                     context_.unitTable.units[*busy].runState);
        CommandFrame refused{};
        refused.error = protocol::error_code::kIllegalRunState;
        return refused;
    }
    const LastReply last = SendUntilError(
        context_, [&](int unit) { return command::GotoFrame(context_, unit, frame); });
    if (last.unit >= 0) {
        markCommandsSent();
    }
    StatusPrintf(context_.reporter, "Goto Frame %d sent to All ", TruncateToInt(frame));
    return last.reply;
}

void StepSequencer::StepTick() {
    // A tick that falls due inside a message box raised by this one is dropped: running it
    // would act on a step that is still half done.
    if (ticking_) {
        return;
    }
    ticking_ = true;
    ++tickCount_;
    runStep();
    ticking_ = false;
}

void StepSequencer::runStep() {
    switch (stepState_) {
        case StepState::StepMoveToFrame:
            moveToFrame();
            break;
        case StepState::StepSendGoto:
            sendGoto();
            break;
        case StepState::StepWaitArrival:
            waitArrival();
            break;
        case StepState::StepPause:
            pauseBeforeTake();
            break;
        case StepState::StepExpose:
            expose();
            break;
        case StepState::StepWaitExposed:
            waitExposed();
            break;
        case StepState::StepIdle:
        case StepState::StepWaitForStep:
            break;
    }
}

void StepSequencer::moveToFrame() {
    if (tickCount_ < kTicksBeforeGotoFrame || !unitsReportedSinceCommands()) {
        return;
    }
    display_.showFramePosition(frameShown());
    const CommandFrame result = GotoFrameAll(currentFrame_);
    if (result.error != 0) {
        // Retried on every tick until the units take the frame or the operator steps in.
        SetStepStatus("Move to frame %d error %d", frameShown(), result.error);
        return;
    }
    stepState_ = StepState::StepSendGoto;
    SetStepStatus("Ready to Move to frame %d", frameShown());
    tickCount_ = 0;
}

void StepSequencer::sendGoto() {
    if (tickCount_ < kTicksBeforeGoto || !unitsReportedSinceCommands()) {
        return;
    }
    bool sentAny = false;
    command::ForEachConnectedUnit(context_, [&](int unit) {
        if (context_.unitTable.units[unit].runState == run_state::kGotoReady) {
            sendGotoTo(unit);
            sentAny = true;
        } else {
            StatusPrintf(context_.reporter, "Tarlo %d state", unit + 1);
        }
    });
    if (sentAny) {
        markCommandsSent();
    }
    tickCount_ = 0;
    stepState_ = StepState::StepWaitArrival;
    SetStepStatus("Going to frame %d", frameShown());
}

void StepSequencer::sendGotoTo(int unit) {
    const CommandFrame reply = command::Goto(context_, unit);
    if (reply.error == 0) {
        StatusPrintf(context_.reporter, "Tarlo %d sent Goto", unit + 1);
    } else {
        StatusPrintf(context_.reporter, "Tarlo %d error %d on send Goto", unit + 1, reply.error);
    }
}

void StepSequencer::waitArrival() {
    if (!unitsReportedSinceCommands()) {
        return;
    }
    if (const std::optional<int> busy = FirstBusyUnit(context_.unitTable)) {
        StatusPrintf(context_.reporter, "Tarlo %d still moving", *busy + 1);
        return;
    }
    if (currentFrame_ == settings_.moveEnd) {
        finishRun();
        return;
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
void StepSequencer::finishRun() {
    timers_.stop(kStepTimerId);
    MessageBoxPrintf(context_.reporter, "Done");
    StatusPrintf(context_.reporter, "Shot up to frame %d", TruncateToInt(settings_.moveEnd));
}

void StepSequencer::pauseBeforeTake() {
    if (tickCount_ < pauseTicks_) {
        return;
    }
    startTake();
    expose();
}

void StepSequencer::startTake() {
    takeExposures_ = 0;
    stepState_ = StepState::StepExpose;
}

void StepSequencer::expose() {
    SetStepStatus("Expose frame %d", frameShown());
    tickCount_ = 0;
    bool sentAny = false;
    command::ForEachConnectedUnit(context_, [&](int unit) {
        if (settings_.hasCamera[unit] != 0) {
            command::Expose(context_, unit);
            sentAny = true;
        }
    });
    if (sentAny) {
        markCommandsSent();
    }
    stepState_ = StepState::StepWaitExposed;
}

void StepSequencer::waitExposed() {
    if (!unitsReportedSinceCommands()) {
        return;
    }
    const std::optional<int> busy = FirstBusyUnit(context_.unitTable);
    if (busy) {
        StatusPrintf(context_.reporter, "Tarlo %d still exposing", *busy + 1);
    }
    if (tickCount_ < kTicksBeforeExposureCounted || busy) {
        return;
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
    return context_.unitTable.hasFreshPollSince(commandsPollMark_);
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

#include "console/unit_supervisor.h"

#include <algorithm>

#include "base/scoped_flag.h"
#include "base/text_helpers.h"
#include "base/truncate_to_int.h"
#include "console/jog_repeat.h"
#include "console/send_to_each.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

// Counts a unit's poll as finished however it ends, also when it is cancelled.
class PollUnderWay {
public:
    PollUnderWay(UnitSlot& slot, bool& polling) : slot_(slot), polling_(polling) {
        ++slot_.pollsStarted;
    }
    PollUnderWay(const PollUnderWay&) = delete;
    PollUnderWay& operator=(const PollUnderWay&) = delete;
    ~PollUnderWay() { ++slot_.pollsFinished; }

private:
    UnitSlot& slot_;
    ScopedFlag polling_;
};

// The reply of a stop that went out at once; an error reply raises its box like any other.
Task<void> AwaitStopReply(ConsoleContext& context, PendingExchange stop) {
    co_await AwaitReply(context, std::move(stop));
}

}  // namespace

UnitSupervisor::UnitSupervisor(ConsoleContext& context, UnitStripView& view, TimerService& timers)
    : context_(context),
      view_(view),
      timers_(timers),
      operations_(context, [this] { timers_.stop(kJogRepeatTimerId); }) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        context_.link(unit).onLost = [this, unit](LinkLoss) { linkLost(unit); };
    }
}

UnitSupervisor::~UnitSupervisor() {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        context_.link(unit).onLost = nullptr;
    }
}

void UnitSupervisor::Initialise() {
    StatusPrintf(context_.reporter, "Not Connected");
    timers_.start(kStatusPollTimerId, kStatusPollPeriodMs);
}

void UnitSupervisor::onTimer(int timerId) {
    if (timerId == kStatusPollTimerId) {
        StatusPoll();
    } else if (timerId == kJogRepeatTimerId && !jogRoundUnderWay_) {
        // A round falling due while the last one still waits for a unit is dropped.
        operations_.Spawn(jogRound());
    }
}

Task<void> UnitSupervisor::jogRound() {
    const ScopedFlag underWay(jogRoundUnderWay_);
    co_await SendToJogTarget(context_, context_.jogTarget, context_.jogSpeed);
}

void UnitSupervisor::SetStepCanceller(std::function<void()> cancelStepping) {
    cancelStepping_ = std::move(cancelStepping);
}

void UnitSupervisor::StatusPoll() {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // A unit whose last poll still waits, for its reply or inside the error box it raised,
        // is left out this time rather than asked twice.
        if (context_.isReachable(unit) && !polling_[unit]) {
            polls_.Spawn(pollUnit(unit));
        }
    }
}

Task<void> UnitSupervisor::pollUnit(int unit) {
    const PollUnderWay underWay(context_.unitTable.units[unit], polling_[unit]);
    const CommandFrame status = co_await command::GetStatus(context_, unit);
    // A reply that is no status (an error, or bytes the exchange did not accept) shows nothing.
    if (!IsSuccessfulReply(status)) {
        co_return;
    }
    showPolledState(unit, status);
    showPolledFrame(unit, co_await command::GetFrame(context_, unit));
}

void UnitSupervisor::showPolledState(int unit, const CommandFrame& status) {
    UnitSlot& slot = context_.unitTable.units[unit];
    slot.runState = static_cast<std::int16_t>(status.param);
    view_.setStatusButtonText(unit, RunStateText(slot.runState));
    view_.setStatusLook(unit, RunStateLook(slot.runState));
    view_.setUnitLive(unit, true);
}

// Only a successful reply is a frame position; a unit's error reply empties the box, and a
// failed exchange or a reply not accepted leaves the last frame shown.
void UnitSupervisor::showPolledFrame(int unit, const CommandFrame& frame) {
    UnitSlot& slot = context_.unitTable.units[unit];
    if (IsSuccessfulReply(frame)) {
        slot.framePosition = frame.values[0];
        view_.setFrameCountText(unit, FormatBounded("%6d", TruncateToInt(slot.framePosition)));
    } else if (IsAcceptedReply(frame) && frame.error != protocol::error_code::kConnectionBroken) {
        view_.setFrameCountText(unit, "");
    }
}

void UnitSupervisor::linkLost(int unit) {
    if (!context_.unitTable.isConnected(unit)) {
        return;
    }
    SetConnectButtonText(unit, "Lost");
    view_.setStatusLook(unit, UnitLook::Fault);
    view_.setUnitLive(unit, false);
}

void UnitSupervisor::Open(int unit, const UnitDestination& destination) {
    opens_[unit].CancelAll();
    opens_[unit].Spawn(OpenUnit(context_, *this, unit, destination));
}

void UnitSupervisor::MarkUnitConnected(int unit, std::string_view text) {
    view_.setConnectButtonText(unit, text.empty() ? std::string_view("Connected") : text);
    context_.unitTable.units[unit].connected = 1;
}

void UnitSupervisor::SetConnectButtonText(int unit, std::string_view text) {
    view_.setConnectButtonText(unit, text);
}

void UnitSupervisor::DisconnectUnit(int unit) {
    opens_[unit].CancelAll();
    context_.link(unit).close();
    context_.unitTable.units[unit].connected = 0;
    view_.setConnectButtonText(unit, "Disconnected");
    view_.setUnitLive(unit, false);
}

void UnitSupervisor::StopKeyPressed() {
    if (cancelStepping_) {
        cancelStepping_();
    }
    StopEverything();
}

void UnitSupervisor::StopEverything() {
    ++context_.stopsPressed;
    StopEveryOperation(context_);
    StopEveryUnit();
}

void UnitSupervisor::StopEveryUnit() {
    for (int unit : ConnectedUnits(context_)) {
        context_.replies.Spawn(AwaitStopReply(context_, command::SendStopNow(context_, unit)));
    }
}

void UnitSupervisor::StepSpeed(int direction) {
    const int stepped = context_.speedPercent + direction * kSpeedKeyStep;
    context_.speedPercent = static_cast<std::int16_t>(std::clamp(stepped, 0, 100));
    const float fraction = static_cast<float>(context_.speedPercent) / 100.0f;
    operations_.Spawn(SendToEachAtOnce(context_, ConnectedUnitList(context_),
                                       protocol::command_code::kSetSpeed, 0, fraction));
}

}  // namespace orvanta

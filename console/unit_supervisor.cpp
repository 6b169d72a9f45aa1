#include "console/unit_supervisor.h"

#include <algorithm>

#include "console/jog_repeat.h"
#include "base/text_helpers.h"
#include "base/truncate_to_int.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

UnitSupervisor::UnitSupervisor(ConsoleContext& context, UnitStripView& view, TimerService& timers)
    : context_(context), view_(view), timers_(timers) {
    context_.connectionLost = [this](int unit) {
        SetConnectButtonText(unit, "Lost");
        view_.setStatusLook(unit, UnitLook::Fault);
        view_.setUnitLive(unit, false);
    };
}

void UnitSupervisor::Initialise() {
    StatusPrintf(context_.reporter, "Not Connected");
    timers_.start(kStatusPollTimerId, kStatusPollPeriodMs);
}

void UnitSupervisor::onTimer(int timerId) {
    if (timerId == kStatusPollTimerId) {
        StatusPoll();
    } else if (timerId == kJogRepeatTimerId) {
        // Letting go inside an error box of this round ends the jog: the units after the box
        // must not get the held speed after their stop.
        SendToJogTarget(context_, context_.jogTarget, context_.jogSpeed,
                        [this] { return timers_.isRunning(kJogRepeatTimerId); });
    }
}

void UnitSupervisor::SetStepCanceller(std::function<void()> cancelStepping) {
    cancelStepping_ = std::move(cancelStepping);
}

void UnitSupervisor::StatusPoll() {
    // A poll that falls due inside a message box raised by this poll is dropped: an erring
    // unit would otherwise stack a new box every half second.
    if (polling_) {
        return;
    }
    polling_ = true;
    UnitTable& table = context_.unitTable;
    ++table.pollPassesStarted;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (table.units[unit].socket != kNoSocket && table.isConnected(unit)) {
            pollUnit(unit);
        }
    }
    ++table.pollPassesFinished;
    polling_ = false;
}

void UnitSupervisor::pollUnit(int unit) {
    UnitSlot& slot = context_.unitTable.units[unit];
    const CommandFrame status = command::GetStatus(context_, unit);
    if (status.error != 0) {
        return;
    }
    slot.runState = static_cast<std::int16_t>(status.param);
    view_.setStatusButtonText(unit, RunStateText(slot.runState));
    view_.setStatusLook(unit, RunStateLook(slot.runState));
    view_.setUnitLive(unit, true);

    const CommandFrame frame = command::GetFrame(context_, unit);
    // A failed exchange leaves another command's bytes in the reply: not this unit's frame.
    if (frame.error != protocol::error_code::kConnectionBroken) {
        slot.framePosition = frame.values[0];
    }
    if (frame.error == 0) {
        view_.setFrameCountText(unit, FormatBounded("%6d", TruncateToInt(slot.framePosition)));
    } else {
        view_.setFrameCountText(unit, "");
    }
}

void UnitSupervisor::MarkUnitConnected(int unit, std::string_view text) {
    view_.setConnectButtonText(unit, text.empty() ? std::string_view("Connected") : text);
    context_.unitTable.units[unit].connected = 1;
}

void UnitSupervisor::SetConnectButtonText(int unit, std::string_view text) {
    view_.setConnectButtonText(unit, text);
}

void UnitSupervisor::DisconnectUnit(int unit) {
    UnitSlot& slot = context_.unitTable.units[unit];
    if (slot.socket != kNoSocket) {
        context_.sockets.close(slot.socket);
        slot.socket = kNoSocket;
    }
    slot.connected = 0;
    view_.setConnectButtonText(unit, "Disconnected");
    view_.setUnitLive(unit, false);
}

void UnitSupervisor::StopEverything() {
    if (cancelStepping_) {
        cancelStepping_();
    }
    command::ForEachConnectedUnit(context_, [&](int unit) { command::Stop(context_, unit); });
}

void UnitSupervisor::StepSpeed(int direction) {
    const int stepped = context_.speedPercent + direction * kSpeedKeyStep;
    context_.speedPercent = static_cast<std::int16_t>(std::clamp(stepped, 0, 100));
    const float fraction = static_cast<float>(context_.speedPercent) / 100.0f;
    command::ForEachConnectedUnit(context_,
                                  [&](int unit) { command::SetSpeed(context_, unit, fraction); });
}

}  // namespace orvanta

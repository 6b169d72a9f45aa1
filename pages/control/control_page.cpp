#include "pages/control/control_page.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "base/text_helpers.h"
#include "base/text_scan.h"
#include "console/goto_all.h"
#include "console/units_missed.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

using ReadyTest = bool (*)(std::int16_t runState);
using SendCommand = Task<CommandFrame> (*)(LinkContext& context, int unit);

bool CanRun(std::int16_t runState) {
    return runState < run_state::kGotoReady;
}
bool IsGotoReady(std::int16_t runState) {
    return runState == run_state::kGotoReady;
}
bool IsShootReady(std::int16_t runState) {
    return runState == run_state::kShootReady;
}
bool AlwaysReady(std::int16_t) {
    return true;
}

// One row of per-unit buttons.
struct UnitOperation {
    const char* name;      // acknowledged as "<name> sent to <unit> "
    const char* readyFor;  // refused as "Tarlo Unit <unit> is not ready to <readyFor>"
    ReadyTest isReady;
    SendCommand send;
};

constexpr UnitOperation kForwardRun{"Forward Run", "Run", CanRun, command::ForwardRun};
constexpr UnitOperation kBackwardRun{"Backward Run", "Run", CanRun, command::BackwardRun};
constexpr UnitOperation kGoto{"Goto", "Go To", IsGotoReady, command::Goto};
constexpr UnitOperation kShoot{"Shoot", "Shoot", IsShootReady, command::Shoot};
constexpr UnitOperation kStop{"Stop", "", AlwaysReady, command::Stop};

// Readiness is judged before the connection, so a unit that is neither ready nor connected
// (one never polled, say) is reported as not ready.
Task<void> RunUnitOperation(ConsoleContext& context, const UnitOperation& operation, int unit) {
    if (!operation.isReady(context.unitTable.units[unit].runState)) {
        StatusPrintf(context.reporter, "Tarlo Unit %d is not ready to %s", unit + 1,
                     operation.readyFor);
    } else if (!context.unitTable.isConnected(unit)) {
        StatusPrintf(context.reporter, "Tarlo Unit %d is not connected", unit + 1);
    } else {
        co_await operation.send(context, unit);
        StatusPrintf(context.reporter, "%s sent to %d ", operation.name, unit + 1);
    }
}

// Shows "Tarlo <unit> is <why>" for every connected unit that `isReady` refuses, each text
// replacing the last, and says whether there was any.
bool RefuseUnitsNotReady(ConsoleContext& context, ReadyTest isReady, const char* why) {
    bool refused = false;
    for (int unit : ConnectedUnits(context)) {
        if (!isReady(context.unitTable.units[unit].runState)) {
            StatusPrintf(context.reporter, "Tarlo %d is %s", unit + 1, why);
            refused = true;
        }
    }
    return refused;
}

bool RefuseUnitsInRunState(ConsoleContext& context) {
    return RefuseUnitsNotReady(context, CanRun, "in a run state");
}

// Shows the acknowledgement, naming the connected units the commands did not reach.
Task<void> SendToConnectedUnits(ConsoleContext& context, SendCommand send,
                                std::string acknowledgement) {
    UnitsMissed missed;
    for (int unit : ConnectedUnits(context)) {
        const CommandFrame reply = co_await send(context, unit);
        missed.note(unit, reply);
    }
    StatusPrintf(context.reporter, "%s", missed.acknowledgement(acknowledgement).c_str());
}

}  // namespace

ControlPage::ControlPage(ConsoleContext& context, UnitSupervisor& supervisor)
    : context_(context), supervisor_(supervisor), operations_(context) {
    operations_.Describe("the Control page's commands");
}

void ControlPage::Initialise(ControlPageView& view) {
    created_ = true;
    view_ = &view;
    constexpr std::string_view kInitialText = "0";
    UpdateGotoFrame(kInitialText);
    view_->setGotoFrameText(kInitialText);
}

void ControlPage::ForwardRunUnit(int unit) {
    operations_.Spawn(RunUnitOperation(context_, kForwardRun, unit));
}
void ControlPage::BackwardRunUnit(int unit) {
    operations_.Spawn(RunUnitOperation(context_, kBackwardRun, unit));
}
void ControlPage::GotoUnit(int unit) {
    operations_.Spawn(RunUnitOperation(context_, kGoto, unit));
}
void ControlPage::ShootUnit(int unit) {
    operations_.Spawn(RunUnitOperation(context_, kShoot, unit));
}
void ControlPage::StopUnit(int unit) {
    operations_.Spawn(RunUnitOperation(context_, kStop, unit));
}

void ControlPage::ForwardRunAll() {
    operations_.Spawn(forwardRunAll());
}

Task<void> ControlPage::forwardRunAll() {
    if (RefuseUnitsInRunState(context_)) {
        co_return;
    }
    co_await SendToConnectedUnits(context_, command::ForwardRun, "Forward Run sent to All ");
}

void ControlPage::GotoAll() {
    operations_.Spawn(orvanta::GotoAll(context_));
}

void ControlPage::ShootAll() {
    operations_.Spawn(shootAll());
}

Task<void> ControlPage::shootAll() {
    if (RefuseUnitsNotReady(context_, IsShootReady, "not ready")) {
        co_return;
    }
    co_await SendToConnectedUnits(context_, command::Shoot, "Shoot sent to All ");
}

// Stop All is a stop like the stop keys: every operation ends and every unit is sent Stop at
// once.
void ControlPage::AllStop() {
    supervisor_.StopEverything("Stop All");
    StatusPrintf(context_.reporter, "All Stop");
}

void ControlPage::LoadGotoTargetAll() {
    operations_.Spawn(loadGotoTargetAll());
}

Task<void> ControlPage::loadGotoTargetAll() {
    if (RefuseUnitsInRunState(context_)) {
        co_return;
    }
    const float frame = gotoFrame_;
    UnitsMissed missed;
    for (int unit : ConnectedUnits(context_)) {
        const CommandFrame reply = co_await command::GotoFrame(context_, unit, frame);
        missed.note(unit, reply);
    }
    // The frame always holds a 32-bit integer's value, which may round up to 2^31: shown
    // through a wider integer so that it is never out of range.
    const std::string acknowledgement =
        FormatBounded("All Goto Frame %lld", static_cast<long long>(frame));
    StatusPrintf(context_.reporter, "%s", missed.acknowledgement(acknowledgement).c_str());
}

// No repeating run exists: the button starts one forward run like Forward Run All.
void ControlPage::RepeatRunAll() {
    ForwardRunAll();
}

void ControlPage::UpdateGotoFrame(std::string_view text) {
    // The frame is read as a C int: a longer number stops at the int's limit.
    gotoFrame_ = static_cast<float>(text_scan::ScanDecimal(text_scan::FieldText(text)));
}

}  // namespace orvanta

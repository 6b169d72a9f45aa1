#include "pages/control/control_page.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "base/text_helpers.h"
#include "base/text_scan.h"
#include "console/command_units.h"
#include "console/goto_ready_units.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

using ReadyTest = bool (*)(std::int16_t runState);
using MakeRequest = command::Request (*)();

bool CanRun(std::int16_t runState) {
    return runState < run_state::kGotoReady;
}
bool IsGotoReady(std::int16_t runState) {
    return runState == run_state::kGotoReady;
}
bool IsShootReady(std::int16_t runState) {
    return runState == run_state::kShootReady;
}

// One row of per-unit buttons that command motion.
struct UnitOperation {
    const char* name;      // acknowledged as "<name> sent to <unit> "
    const char* readyFor;  // refused as "Tarlo Unit <unit> is not ready to <readyFor>"
    ReadyTest isReady;
    MakeRequest request;
};

constexpr UnitOperation kForwardRun{"Forward Run", "Run", CanRun, command::ForwardRun};
constexpr UnitOperation kBackwardRun{"Backward Run", "Run", CanRun, command::BackwardRun};
constexpr UnitOperation kGoto{"Goto", "Go To", IsGotoReady, command::Goto};
constexpr UnitOperation kShoot{"Shoot", "Shoot", IsShootReady, command::Shoot};

// Readiness is judged before the connection, so a unit that is neither ready nor connected
// (one never polled, say) is reported as not ready. The acknowledgement follows the reply and
// names the unit as not reached when the command did not reach it.
Task<void> RunUnitOperation(ConsoleContext& context, const UnitOperation& operation, int unit) {
    const OrderTicket ticket(context.orders);
    if (!operation.isReady(context.unitTable.units[unit].runState)) {
        StatusPrintf(context.reporter, "Tarlo Unit %d is not ready to %s", unit + 1,
                     operation.readyFor);
        co_return;
    }
    if (!context.unitTable.isConnected(unit)) {
        StatusPrintf(context.reporter, "Tarlo Unit %d is not connected", unit + 1);
        co_return;
    }
    UnitsAnswered answered =
        co_await CommandUnits(context, ticket, std::vector<int>(1, unit), operation.request());
    const std::string sent = FormatBounded("%s sent to %d ", operation.name, unit + 1);
    StatusPrintf(context.reporter, "%s", answered.acknowledgement(sent).c_str());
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

// Every connected unit is sent `request` at once; the acknowledgement names the units it did
// not reach.
Task<void> SendToConnectedUnits(ConsoleContext& context, const OrderTicket& ticket,
                                command::Request request, std::string acknowledgement) {
    const UnitsAnswered answered =
        co_await CommandUnits(context, ticket, ConnectedUnits(context), request);
    StatusPrintf(context.reporter, "%s", answered.acknowledgement(acknowledgement).c_str());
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
// A per-unit Stop is a stop like every other (see StopPath): written at once when the unit's
// link is up, kept for the unit otherwise; it also ends the unit's part of anything still
// commanding it.
void ControlPage::StopUnit(int unit) {
    const StopPath::Outcome outcome = supervisor_.StopUnits({unit}, "Stop (Control page)");
    if (!outcome.sent.empty()) {
        StatusPrintf(context_.reporter, "Stop sent to %d ", unit + 1);
    } else if (!outcome.kept.empty()) {
        StatusPrintf(context_.reporter, "Stop kept for %d until it is back ", unit + 1);
    } else {
        StatusPrintf(context_.reporter, "Tarlo Unit %d is not connected", unit + 1);
    }
}

void ControlPage::ForwardRunAll() {
    operations_.Spawn(forwardRunAll());
}

Task<void> ControlPage::forwardRunAll() {
    const OrderTicket ticket(context_.orders);
    if (RefuseUnitsInRunState(context_)) {
        co_return;
    }
    co_await SendToConnectedUnits(context_, ticket, command::ForwardRun(),
                                  "Forward Run sent to All ");
}

void ControlPage::GotoAll() {
    operations_.Spawn(GotoReadyUnits(context_, OrderTicket(context_.orders)));
}

void ControlPage::ShootAll() {
    operations_.Spawn(shootAll());
}

Task<void> ControlPage::shootAll() {
    const OrderTicket ticket(context_.orders);
    if (RefuseUnitsNotReady(context_, IsShootReady, "not ready")) {
        co_return;
    }
    co_await SendToConnectedUnits(context_, ticket, command::Shoot(), "Shoot sent to All ");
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

// The frame always holds a 32-bit integer's value, which may round up to 2^31: shown through
// a wider integer so that it is never out of range.
Task<void> ControlPage::loadGotoTargetAll() {
    const OrderTicket ticket(context_.orders);
    if (RefuseUnitsInRunState(context_)) {
        co_return;
    }
    const float frame = gotoFrame_;
    co_await SendToConnectedUnits(context_, ticket, command::GotoFrame(frame),
                                  FormatBounded("All Goto Frame %lld", static_cast<long long>(frame)));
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

#include "pages/control/control_page.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/text_helpers.h"
#include "base/text_scan.h"
#include "console/command_units.h"
#include "console/goto_ready_units.h"
#include "console/take_readiness.h"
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

std::string UnitCommand(const char* name, int unit) {
    return FormatBounded("%s unit %d", name, unit + 1);
}

// Shows a refusal on the status line and tells it as the command's outcome.
void Refuse(ConsoleContext& context, std::string command, const std::string& refusal,
            const OutcomeHandler& told) {
    StatusPrintf(context.reporter, "%s", refusal.c_str());
    context.outcomes.tell(Refused(std::move(command), {refusal}), told);
}

// `request` goes to every unit of `units` at once; the acknowledgement `sent` follows, naming
// the units not reached, and is told as the command's outcome.
Task<void> SendToUnits(ConsoleContext* context, std::vector<int> units, command::Request request,
                       std::string command, std::string sent, OutcomeHandler told,
                       std::optional<OrderTicket> ticket = std::nullopt) {
    const UnitsAnswered answered =
        co_await CommandUnits(*context, ticket.value_or(OrderTicket(context->orders, command)),
                              std::move(units), request);
    StatusPrintf(context->reporter, "%s", answered.acknowledgement(sent).c_str());
    context->outcomes.tell(Sent(std::move(command), answered, sent), told);
}

// The frame's whole part. The Goto Frame edit gives a 32-bit integer's value, which may round up
// to 2^31; a remote control surface may give any finite frame, beyond every integer type: it is
// written as a floating-point number without decimals, never converted to an integer.
std::string FrameShown(float frame) {
    // + 0.0 shows a negative frame above -1 as "0", not "-0".
    return FormatBounded("%.0f", std::trunc(static_cast<double>(frame)) + 0.0);
}

// Readiness is judged before the connection, so a unit that is neither ready nor connected
// (one never polled, say) is reported as not ready. The acknowledgement follows the reply and
// names the unit as not reached when the command did not reach it.
Task<void> RunUnitOperation(ConsoleContext* context, UnitOperation operation, int unit,
                            OutcomeHandler told) {
    const std::string command = UnitCommand(operation.name, unit);
    const OrderTicket ticket(context->orders, command);
    if (!operation.isReady(context->unitTable.units[unit].runState)) {
        Refuse(*context, command,
               FormatBounded("Tarlo Unit %d is not ready to %s", unit + 1, operation.readyFor),
               told);
        co_return;
    }
    if (!context->unitTable.isConnected(unit)) {
        Refuse(*context, command, FormatBounded("Tarlo Unit %d is not connected", unit + 1), told);
        co_return;
    }
    co_await SendToUnits(context, std::vector<int>(1, unit), operation.request(), command,
                         FormatBounded("%s sent to %d ", operation.name, unit + 1), std::move(told),
                         ticket);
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

void ControlPage::ForwardRunUnit(int unit, OutcomeHandler told) {
    operations_.Spawn(RunUnitOperation(&context_, kForwardRun, unit, std::move(told)));
}
void ControlPage::BackwardRunUnit(int unit, OutcomeHandler told) {
    operations_.Spawn(RunUnitOperation(&context_, kBackwardRun, unit, std::move(told)));
}
void ControlPage::GotoUnit(int unit, OutcomeHandler told) {
    operations_.Spawn(RunUnitOperation(&context_, kGoto, unit, std::move(told)));
}
void ControlPage::ShootUnit(int unit, OutcomeHandler told) {
    operations_.Spawn(RunUnitOperation(&context_, kShoot, unit, std::move(told)));
}

void ControlPage::GotoFrameUnit(int unit, float frame, OutcomeHandler told) {
    const std::string command = UnitCommand("Goto Frame", unit);
    if (!context_.unitTable.isConnected(unit)) {
        Refuse(context_, command, FormatBounded("Tarlo Unit %d is not connected", unit + 1), told);
    } else if (!CanRun(context_.unitTable.units[unit].runState)) {
        Refuse(context_, command, FormatBounded("Tarlo %d is in a run state", unit + 1), told);
    } else {
        operations_.Spawn(SendToUnits(
            &context_, std::vector<int>(1, unit), command::GotoFrame(frame), command,
            FormatBounded("Goto Frame %s sent to %d ", FrameShown(frame).c_str(), unit + 1),
            std::move(told)));
    }
}
// A per-unit Stop is a stop like every other (see StopPath): written at once when the unit's
// link is up, kept for the unit otherwise; it also ends the unit's part of anything still
// commanding it. It takes `told` as every per-unit button does, by value.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void ControlPage::StopUnit(int unit, OutcomeHandler told) {
    const StopPath::Outcome stopped = supervisor_.StopUnits({unit}, "Stop (Control page)");
    std::string text = FormatBounded("Tarlo Unit %d is not connected", unit + 1);
    if (!stopped.sent.empty()) {
        text = FormatBounded("Stop sent to %d ", unit + 1);
    } else if (!stopped.kept.empty()) {
        text = FormatBounded("Stop kept for %d until it is back ", unit + 1);
    }
    CommandOutcome outcome = StopCommandOutcome(UnitCommand("Stop", unit), stopped, text);
    // A unit the console does not hold was sent nothing.
    outcome.sent = !stopped.sent.empty() || !stopped.kept.empty();
    StatusPrintf(context_.reporter, "%s", outcome.text.c_str());
    AnswerCaller(told, outcome);
}

void ControlPage::ForwardRunAll(OutcomeHandler told) {
    operations_.Spawn(runAllUnits("Forward Run All", command::ForwardRun(),
                                  "Forward Run sent to All ", std::move(told)));
}

void ControlPage::BackwardRunAll(OutcomeHandler told) {
    operations_.Spawn(runAllUnits("Backward Run All", command::BackwardRun(),
                                  "Backward Run sent to All ", std::move(told)));
}

void ControlPage::LoadGotoTargetAll(std::optional<float> frame, OutcomeHandler told) {
    const float target = frame.value_or(gotoFrame_);
    operations_.Spawn(runAllUnits("Goto Frame", command::GotoFrame(target),
                                  FormatBounded("All Goto Frame %s", FrameShown(target).c_str()),
                                  std::move(told)));
}

// Refused as a whole unless the take is ready to run (a unit in a run state is refused as "Tarlo
// %d is in a run state"); otherwise every unit in the take is sent `request` at once, and the
// acknowledgement names the units it did not reach.
Task<void> ControlPage::runAllUnits(const char* command, command::Request request, std::string sent,
                                    OutcomeHandler told) {
    const OrderTicket ticket(context_.orders, command, OrderTicket::Scope::Take);
    if (RefuseUnreadyTake(context_, command, TakeNeed::Run, "is in a run state", told)) {
        co_return;
    }
    co_await SendToUnits(&context_, context_.unitTable.unitsInTake(), request, command,
                         std::move(sent), std::move(told), ticket);
}

void ControlPage::GotoAll(OutcomeHandler told) {
    operations_.Spawn(GotoReadyUnits(
        &context_, OrderTicket(context_.orders, "Goto All", OrderTicket::Scope::Take), "Goto All",
        std::move(told)));
}

void ControlPage::ShootAll(OutcomeHandler told) {
    if (RefuseUnreadyTake(context_, "Shoot All", TakeNeed::ShootReady, "is not ready", told)) {
        return;
    }
    operations_.Spawn(
        SendToUnits(&context_, context_.unitTable.unitsInTake(), command::Shoot(), "Shoot All",
                    "Shoot sent to All ", std::move(told),
                    OrderTicket(context_.orders, "Shoot All", OrderTicket::Scope::Take)));
}

// Stop All is a stop like the stop keys: every operation ends and every unit is sent Stop at
// once.
void ControlPage::AllStop(const OutcomeHandler& told) {
    const StopPath::Outcome stopped = supervisor_.StopEverything("Stop All");
    StatusPrintf(context_.reporter, "All Stop");
    AnswerCaller(told, StopCommandOutcome("Stop All", stopped, "All Stop"));
}

// No repeating run exists: the button starts one forward run like Forward Run All, told as a
// Repeat Run All so that it counts as a take.
void ControlPage::RepeatRunAll() {
    operations_.Spawn(
        runAllUnits("Repeat Run All", command::ForwardRun(), "Forward Run sent to All ", {}));
}

void ControlPage::UpdateGotoFrame(std::string_view text) {
    // The frame is read as a C int: a longer number stops at the int's limit.
    gotoFrame_ = static_cast<float>(text_scan::ScanDecimal(text_scan::FieldText(text)));
}

}  // namespace orvanta

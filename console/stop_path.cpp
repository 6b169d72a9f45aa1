#include "console/stop_path.h"

#include <algorithm>
#include <utility>

#include "base/text_helpers.h"
#include "console/operations.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

// "Esc key: stopped the step run; Stop sent to Tarlo 1, 2; kept for Tarlo 3 until it is back"
std::string StopText(std::string_view pressed, const StopPath::Outcome& outcome) {
    std::string text(pressed);
    text += ':';
    for (std::size_t i = 0; i < outcome.ended.size(); ++i) {
        text += (i == 0 ? " stopped " : ", ") + outcome.ended[i];
    }
    if (!outcome.ended.empty()) {
        text += ';';
    }
    text += outcome.sent.empty() ? " no unit to send Stop to"
                                 : " Stop sent to " + UnitListText(outcome.sent);
    if (!outcome.kept.empty()) {
        text += "; kept for " + UnitListText(outcome.kept) + " until it is back";
    }
    return text;
}

}  // namespace

CommandOutcome StopOutcome(std::string command, const StopPath::Outcome& stopped,
                           std::string text) {
    CommandOutcome outcome;
    outcome.command = std::move(command);
    outcome.sent = true;
    outcome.stop = true;
    outcome.units = stopped.sent;
    outcome.text = std::move(text);
    outcome.notReached = stopped.kept;
    return outcome;
}

StopPath::StopPath(ConsoleContext& context, OwedStopView& view) : context_(context), view_(view) {}

StopPath::Outcome StopPath::StopEverything(std::string_view pressed) {
    Outcome outcome = press(context_.orders.addressed(context_.unitTable), pressed);
    outcome.ended = StopEveryOperation(context_);
    tell(pressed, outcome, true);
    return outcome;
}

StopPath::Outcome StopPath::StopUnits(const std::vector<int>& units, std::string_view pressed,
                                      std::optional<int> refusedBy) {
    const std::vector<int> held = context_.orders.addressed(context_.unitTable);
    std::vector<int> addressed;
    std::copy_if(units.begin(), units.end(), std::back_inserter(addressed),
                 [&](int unit) { return std::find(held.begin(), held.end(), unit) != held.end(); });
    Outcome outcome = press(addressed, pressed);
    tell(pressed, outcome, false, refusedBy);
    return outcome;
}

// Every unit counts the stop before any Stop is written: nothing an operation does in between
// can send a unit anything but its Stop.
StopPath::Outcome StopPath::press(const std::vector<int>& units, std::string_view pressed) {
    const UnitOrders::OwedStop stop{context_.log.now(), std::string(pressed)};
    for (int unit : units) {
        context_.orders.stopPressed(unit, stop);
    }
    Outcome outcome;
    for (int unit : units) {
        (deliver(unit) ? outcome.sent : outcome.kept).push_back(unit);
    }
    return outcome;
}

bool StopPath::deliver(int unit, std::optional<std::string> acknowledged) {
    if (!context_.link(unit).isUp()) {
        view_.showOwedStop(unit, context_.orders.owedStop(unit));
        return false;
    }
    const std::uint64_t answering = context_.orders.stopsPressed(unit);
    context_.orders.stopSent(unit);
    PendingExchange stop =
        command::Write(context_, unit, command::Stop(), ReplyWait::WhileLinkLives);
    acknowledgements_.Spawn(
        awaitAcknowledgement(unit, std::move(stop), answering, std::move(acknowledged)));
    return true;
}

// A Stop waits for its reply as long as the link lives: a unit that answers late has still
// stopped. A link lost first leaves the stop owed for the unit's next link.
Task<void> StopPath::awaitAcknowledgement(int unit, PendingExchange stop, std::uint64_t answering,
                                          std::optional<std::string> acknowledged) {
    const UnitReply reply = co_await AwaitReply(context_, std::move(stop));
    if (reply.answered()) {
        if (acknowledged) {
            context_.log.addEvent(*acknowledged, unit);
        }
        if (context_.orders.stopAcknowledged(unit, answering)) {
            view_.showOwedStop(unit, std::nullopt);
        }
    } else if (context_.orders.owedStop(unit)) {
        view_.showOwedStop(unit, context_.orders.owedStop(unit));
    }
}

// The new link has only just written its version request: the unit has answered nothing yet, so
// its Stop is told as sent, and as acknowledged once the unit answers it.
void StopPath::UnitReopened(int unit) {
    const std::optional<UnitOrders::OwedStop> owed = context_.orders.owedStop(unit);
    if (!owed || !context_.link(unit).isUp()) {
        return;
    }
    const std::string stop = FormatBounded(
        "Stop pressed at %s (%s)", ClockTime(owed->pressedAt).c_str(), owed->pressed.c_str());
    context_.log.addEvent(stop + " sent on the new connection", unit);
    deliver(unit, stop + " acknowledged");
}

void StopPath::Forget(int unit) {
    const std::optional<UnitOrders::OwedStop> owed = context_.orders.owedStop(unit);
    context_.orders.forget(unit);
    if (!owed) {
        return;
    }
    const std::string text = FormatBounded("Stop owed since %s forgotten: Tarlo %d disconnected",
                                           ClockTime(owed->pressedAt).c_str(), unit + 1);
    context_.log.addEvent(text, unit);
    view_.showStopForgotten(unit, text);
}

void StopPath::tell(std::string_view pressed, Outcome& outcome, bool everything,
                    std::optional<int> refusedBy) {
    outcome.text = StopText(pressed, outcome);
    CommandOutcome told = StopOutcome(std::string(pressed), outcome, outcome.text);
    told.stopsEverything = everything;
    if (refusedBy) {
        told.stoppedTake = true;
        told.refusedBy = {*refusedBy};
    }
    context_.log.addEvent(told.text);
    context_.outcomes.tell(told);
}

}  // namespace orvanta

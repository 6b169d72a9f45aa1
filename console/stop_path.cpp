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
    // The first name follows "stopped" and later ones a comma: "the step run" and "the jog" give "
    // stopped the step run, the jog".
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

CommandOutcome StopCommandOutcome(std::string command, const StopPath::Outcome& stopped,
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

StopPath::StopPath(ConsoleContext& context, OwedStopView& view)
    : context_(context), view_(view), runs_(context.log, context.scheduler) {}

StopPath::~StopPath() = default;

StopPath::Outcome StopPath::StopEverything(std::string_view pressed) {
    const std::vector<int> addressed = context_.orders.addressed(context_.unitTable);
    if (std::optional<Outcome> joined = joinTold(pressed, true, addressed)) {
        return *std::move(joined);
    }
    Outcome outcome = press(addressed, pressed);
    outcome.ended = StopEveryOperation(context_);
    tell(pressed, addressed, outcome, true);
    return outcome;
}

StopPath::Outcome StopPath::StopUnits(const std::vector<int>& units, std::string_view pressed,
                                      std::optional<int> refusedBy) {
    const std::vector<int> held = context_.orders.addressed(context_.unitTable);
    std::vector<int> addressed;
    std::copy_if(units.begin(), units.end(), std::back_inserter(addressed),
                 [&](int unit) { return std::find(held.begin(), held.end(), unit) != held.end(); });
    if (!refusedBy) {
        if (std::optional<Outcome> joined = joinTold(pressed, false, addressed)) {
            return *std::move(joined);
        }
    }
    Outcome outcome = press(addressed, pressed);
    tell(pressed, addressed, outcome, false, refusedBy);
    return outcome;
}

// The same stop as the one its run told last, which would change nothing anyone is told of:
// every unit it addresses may still join its Stop in flight, or still keeps the stop with its
// link down, and for a stop of everything nothing has started since. Each unit counts it all
// the same, and the Stops in flight answer it.
std::optional<StopPath::Outcome> StopPath::joinTold(std::string_view pressed, bool everything,
                                                    const std::vector<int>& addressed) {
    const StopRuns::Told* told = runs_.lastTold(pressed);
    // Only the stop told last may be joined: after another one, the bar and the log show that
    // other stop, and this press is told anew.
    if (told == nullptr || pressed != lastTold_ || told->everything != everything ||
        told->addressed != addressed || (everything && AnyOperationUnderWay(context_))) {
        return std::nullopt;
    }
    const std::vector<int>& kept = told->outcome.kept;
    const auto keeps = [&](int unit) {
        return std::find(kept.begin(), kept.end(), unit) != kept.end();
    };
    const bool changesNothing = std::all_of(addressed.begin(), addressed.end(), [&](int unit) {
        return keeps(unit) ? !context_.link(unit).isUp() : canJoin(unit, pressed);
    });
    if (!changesNothing) {
        return std::nullopt;
    }
    Outcome outcome = told->outcome;
    count(addressed, pressed);
    for (int unit : outcome.sent) {
        join(unit, pressed);
    }
    // A unit kept again owes the stop anew when it was forgotten since.
    for (int unit : outcome.kept) {
        if (!owedShown_[unit]) {
            showOwed(unit);
        }
    }
    runs_.joined(pressed);
    outcome.ended.clear();
    outcome.text = StopText(pressed, outcome);
    outcome.joined = true;
    return outcome;
}

// Every unit counts the stop before any Stop is written: nothing an operation does in between
// can send a unit anything but its Stop.
// A unit that keeps the stop shows it owed from this press on, unless it shows an owed stop
// already (its first press is the one shown).
StopPath::Outcome StopPath::press(const std::vector<int>& units, std::string_view pressed) {
    count(units, pressed);
    Outcome outcome;
    for (int unit : units) {
        const bool reached = join(unit, pressed) || deliver(unit, pressed);
        (reached ? outcome.sent : outcome.kept).push_back(unit);
        if (!reached && !owedShown_[unit]) {
            showOwed(unit);
        }
    }
    return outcome;
}

void StopPath::count(const std::vector<int>& units, std::string_view pressed) {
    const UnitOrders::OwedStop stop{context_.log.now(), std::string(pressed)};
    for (int unit : units) {
        context_.orders.stopPressed(unit, stop);
    }
}

// The unit's last Stop is still awaited and no order went out behind it (a poll's queries may
// have): the unit stops with it, whatever it was told before. It takes a press of its own
// stop, or any press once it is itself the Stop behind another.
bool StopPath::canJoin(int unit, std::string_view pressed) const {
    const std::optional<StopInFlight>& last = lastStop_[unit];
    const UnitLink& link = context_.link(unit);
    if (!last || !link.isUp() || link.lastOrderWritten() > last->request) {
        return false;
    }
    return last->pressed == pressed || stopsAwaited_[unit] > 1;
}

bool StopPath::join(int unit, std::string_view pressed) {
    if (!canJoin(unit, pressed)) {
        return false;
    }
    lastStop_[unit]->answering = context_.orders.stopsPressed(unit);
    return true;
}

bool StopPath::deliver(int unit, std::string_view pressed,
                       std::optional<std::string> acknowledged) {
    if (!context_.link(unit).isUp()) {
        return false;
    }
    const std::uint64_t answering = context_.orders.stopsPressed(unit);
    context_.orders.stopSent(unit);
    PendingExchange stop =
        command::Write(context_, unit, command::Stop(), ReplyWait::WhileLinkLives);
    const std::uint64_t serial = nextSerial_++;
    // Before the task starts: a reply that is already in ends it at once.
    lastStop_[unit] = StopInFlight{serial, context_.link(unit).lastRequestWritten(), answering,
                                   std::string(pressed)};
    ++stopsAwaited_[unit];
    acknowledgements_.Spawn(
        awaitAcknowledgement(unit, std::move(stop), serial, answering, std::move(acknowledged)));
    return true;
}

// A Stop waits for its reply as long as the link lives: a unit that answers late has still
// stopped. A link lost first leaves the stop owed for the unit's next link. While it is the
// unit's last Stop, the presses that joined it are answered by its reply too.
Task<void> StopPath::awaitAcknowledgement(int unit, PendingExchange stop, std::uint64_t serial,
                                          std::uint64_t answering,
                                          std::optional<std::string> acknowledged) {
    const UnitReply reply = co_await AwaitReply(context_, std::move(stop));
    --stopsAwaited_[unit];
    if (lastStop_[unit] && lastStop_[unit]->serial == serial) {
        answering = lastStop_[unit]->answering;
        lastStop_[unit].reset();
    }
    if (reply.answered()) {
        if (acknowledged) {
            context_.log.addEvent(*acknowledged, unit);
        }
        if (context_.orders.stopAcknowledged(unit, answering)) {
            owedShown_[unit] = false;
            view_.showOwedStop(unit, std::nullopt);
        }
    } else if (context_.orders.owedStop(unit)) {
        showOwed(unit);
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
    deliver(unit, owed->pressed, stop + " acknowledged");
}

void StopPath::showOwed(int unit) {
    owedShown_[unit] = true;
    view_.showOwedStop(unit, context_.orders.owedStop(unit));
}

void StopPath::Forget(int unit) {
    const std::optional<UnitOrders::OwedStop> owed = context_.orders.owedStop(unit);
    context_.orders.forget(unit);
    owedShown_[unit] = false;
    if (!owed) {
        return;
    }
    const std::string text = FormatBounded("Stop owed since %s forgotten: Tarlo %d disconnected",
                                           ClockTime(owed->pressedAt).c_str(), unit + 1);
    context_.log.addEvent(text, unit);
    view_.showStopForgotten(unit, text);
}

void StopPath::tell(std::string_view pressed, const std::vector<int>& addressed, Outcome& outcome,
                    bool everything, std::optional<int> refusedBy) {
    lastTold_ = pressed;
    outcome.text = StopText(pressed, outcome);
    CommandOutcome told = StopCommandOutcome(std::string(pressed), outcome, outcome.text);
    told.stopsEverything = everything;
    if (refusedBy) {
        told.stoppedTake = true;
        told.refusedBy = {*refusedBy};
    }
    runs_.told(pressed, {everything, addressed, outcome});
    context_.outcomes.tell(told);
}

}  // namespace orvanta

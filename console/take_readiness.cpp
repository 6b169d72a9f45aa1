/*
 * Decides whether units may be sent a motion command now, and refuses the command if one may not.
 * Each unit goes through a fixed chain of checks, from connection and poll freshness to the run
 * state the command needs, and the first failure becomes its reason. TakeReadiness gathers those
 * reasons and a summary text at construction, so it is a snapshot and must be built anew for each
 * press. A refusal prints one status line per unit held back, then tells the outcome.
 */
#include "console/take_readiness.h"

#include <optional>

#include "base/text_helpers.h"
#include "console/unit_supervisor.h"

namespace orvanta {

namespace {

// The comparisons rely on the numeric order of the run_state values, so renumbering them changes
// which units pass. Browse leaves the switch and is judged by the last line.
bool MeetsNeed(TakeNeed need, std::int16_t runState) {
    switch (need) {
        case TakeNeed::Run:
            return runState < run_state::kGotoReady;
        case TakeNeed::GotoReady:
            // A unit standing in a hand-held-box state has no goto to make: it is passed over.
            return runState <= run_state::kGotoReady;
        case TakeNeed::ShootReady:
            return runState == run_state::kShootReady;
        case TakeNeed::CueGo:
            return runState == run_state::kGotoReady;
        case TakeNeed::Reporting:
            return true;
        case TakeNeed::Browse:
            break;
    }
    return runState < run_state::kGotoReady || runState == run_state::kBrowsing;
}

// Why the unit holds the take back, if it does.
std::optional<TakeReadiness::NotReady> WhyNotReady(const ConsoleContext& context, int unit,
                                                   TakeNeed need) {
    const UnitSlot& slot = context.unitTable.units[unit];
    const auto fault = [unit](std::string why) {
        return TakeReadiness::NotReady{unit, std::move(why), false};
    };
    if (!context.unitTable.isConnected(unit)) {
        return fault("not connected");
    }
    // Comes before the need check because this value marks a state never read, which MeetsNeed
    // would otherwise compare as if it were a real run state.
    if (slot.runState == kRunStateNotPolled) {
        return fault("not polled yet");
    }
    if (!context.link(unit).isUp()) {
        return fault("lost");
    }
    if (slot.notAnswering) {
        return fault("not answering");
    }
    if (!slot.lastPollReplyAt) {
        return fault("without a status yet");
    }
    const auto age = context.scheduler.now() - *slot.lastPollReplyAt;
    // A late latest poll fails the unit even while its previous answer is young. An age exactly at
    // the limit passes, as in UnitReportIsCurrent: with a 500 ms period and a 400 ms bound, 900 ms
    // passes and 901 ms does not.
    if (slot.pollLate || age > PollAnswerLifetime(context, unit)) {
        return fault(
            FormatBounded("without status for %.1f s", std::chrono::duration<double>(age).count()));
    }
    if (context.orders.owedStop(unit)) {
        return fault("owed a stop");
    }
    if (!MeetsNeed(need, slot.runState)) {
        // The one reason marked as a wrong state, which lets the refusal use the command's own
        // words.
        return TakeReadiness::NotReady{unit, RunStateText(slot.runState), true};
    }
    return std::nullopt;
}

}  // namespace

std::string_view TakeNeedName(TakeNeed need) {
    switch (need) {
        case TakeNeed::Run:
            return "Run";
        case TakeNeed::GotoReady:
            return "Goto";
        case TakeNeed::ShootReady:
            return "Shoot";
        case TakeNeed::CueGo:
            return "Cue GO";
        case TakeNeed::Reporting:
            return "Record";
        case TakeNeed::Browse:
            break;
    }
    return "Browse";
}

std::chrono::milliseconds PollAnswerLifetime(const LinkContext& context, int unit) {
    return std::chrono::milliseconds(kStatusPollPeriodMs) + context.link(unit).replyTimeout;
}

bool UnitReportIsCurrent(const LinkContext& context, int unit) {
    const UnitSlot& slot = context.unitTable.units[unit];
    return context.isReachable(unit) && !slot.notAnswering && !slot.pollLate &&
           slot.lastPollReplyAt &&
           context.scheduler.now() - *slot.lastPollReplyAt <= PollAnswerLifetime(context, unit);
}

TakeReadiness::TakeReadiness(const ConsoleContext& context, TakeNeed need)
    : TakeReadiness(context, need, context.unitTable.unitsInTake()) {}

TakeReadiness::TakeReadiness(const ConsoleContext& context, TakeNeed need, std::vector<int> units)
    : units_(std::move(units)) {
    // Keeps the order of the units given. An empty list leaves nothing held back, so it counts as
    // ready with the text "0/0 ready".
    for (int unit : units_) {
        if (std::optional<NotReady> why = WhyNotReady(context, unit, need)) {
            notReady_.push_back(std::move(*why));
        }
    }
    text_ = FormatBounded("%d/%zu ready", readyCount(), units_.size());
    for (std::size_t i = 0; i < notReady_.size(); ++i) {
        text_ += (i == 0 ? " - " : ", ") + UnitLabelText(context.unitTable, notReady_[i].unit) +
                 " " + notReady_[i].why;
    }
}

bool RefuseUnreadyTake(ConsoleContext& context, const std::string& command, TakeNeed need,
                       std::string_view wrongState, const OutcomeHandler& told) {
    return RefuseUnreadyUnits(context, command, need, wrongState, told,
                              context.unitTable.unitsInTake());
}

bool RefuseUnreadyUnits(ConsoleContext& context, const std::string& command, TakeNeed need,
                        std::string_view wrongState, const OutcomeHandler& told,
                        std::vector<int> units) {
    const TakeReadiness readiness(context, need, std::move(units));
    if (readiness.ready()) {
        return false;
    }
    // Units are numbered from 0 inside and from 1 on screen: index 3 prints as "Tarlo 4".
    for (const TakeReadiness::NotReady& unit : readiness.notReady()) {
        const std::string refusal = unit.wrongState ? std::string(wrongState) : "is " + unit.why;
        StatusPrintf(context.reporter, "Tarlo %d %s", unit.unit + 1, refusal.c_str());
    }
    context.outcomes.tell(Refused(command, {readiness.text()}), told);
    return true;
}

}  // namespace orvanta

/*
 * Takes one cue at a time from Loading through Loaded and Running to Complete or Stopped. start
 * checks the units and fills played_, which the coroutines load and go then work on, both run
 * through operations_. A GO that can't go yet waits in pendingGo_ until polled(), called for each
 * poll, finds the units ready or the time up. Polls also complete a running cue, and stop outcomes
 * end one. Listeners hear of it through changed().
 */
#include "pages/cues/cue_player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/text_helpers.h"
#include "console/command_units.h"
#include "console/take_readiness.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

// A unit standing this close to its target has arrived: the frame a poll gives is a float.
constexpr float kArrivedWithin = 0.01f;

bool Among(const std::vector<int>& units, int unit) {
    return std::find(units.begin(), units.end(), unit) != units.end();
}

// The states a stop can still end, and those for which the bar has a text.
bool Plays(CueState state) {
    return state == CueState::Loading || state == CueState::Loaded || state == CueState::Running;
}

}  // namespace

const char* CueStateText(CueState state) {
    switch (state) {
        case CueState::Loading:
            return "loading";
        case CueState::Loaded:
            return "loaded";
        case CueState::Running:
            return "running";
        case CueState::Complete:
            return "complete";
        case CueState::Stopped:
            // Leaves the switch for the shared return, so a value outside the enum also has a
            // text.
            break;
    }
    return "stopped";
}

// The two subscriptions are the last members declared, so they are destroyed first, before the
// state their callbacks use. Keep that order when adding members.
CuePlayer::CuePlayer(ConsoleContext& context, UnitSupervisor& supervisor)
    : context_(context),
      operations_(context),
      outcomes_(context.outcomes.listen([this](const CommandOutcome& outcome) {
          if (outcome.stop) {
              stopTold(outcome);
          }
      })),
      polls_(supervisor.listenToPolls([this] { polled(); })) {
    operations_.Describe("the cue");
}

// An index outside the list clears the selection instead of failing. Listeners are told only when
// the selection really differs.
void CuePlayer::Select(std::optional<int> index) {
    if (index && (*index < 0 || *index >= list_.size())) {
        index.reset();
    }
    if (index != selected_) {
        selected_ = index;
        changed();
    }
}

// Builds the cue without adding it to the list; that is left to the caller. A unit that isn't
// ready is left out with its reason, and the rest are still recorded.
Recording CuePlayer::Record() const {
    const TakeReadiness reporting(context_, TakeNeed::Reporting);
    Cue cue;
    std::string leftOut;
    for (int unit : reporting.units()) {
        const auto notReady =
            std::find_if(reporting.notReady().begin(), reporting.notReady().end(),
                         [unit](const TakeReadiness::NotReady& why) { return why.unit == unit; });
        if (notReady == reporting.notReady().end()) {
            cue.targets[static_cast<std::size_t>(unit)] =
                context_.unitTable.units[unit].framePosition;
        } else {
            leftOut += (leftOut.empty() ? " - left out: " : ", ") +
                       UnitLabelText(context_.unitTable, unit) + " " + notReady->why;
        }
    }
    const std::optional<CueNumber> number = list_.numberAfter(selected_);
    // When both conditions fail, the missing number is the reason given. The units left out are
    // named only in the other refusal, since leftOut belongs to that branch alone.
    if (cue.units().empty() || !number) {
        return {std::nullopt,
                number ? "Record refused: no unit in the take reports its frame" + leftOut
                       : "Record refused: no cue number is free after the "
                         "selected cue"};
    }
    cue.number = *number;
    return {cue, CueTitle(cue) + " recorded: " + UnitListText(cue.units()) + leftOut};
}

// Goes through start in full even when the same cue is already loaded.
void CuePlayer::Load(int index, OutcomeHandler told) {
    start(index, false, std::move(told));
}

void CuePlayer::Go(int index, OutcomeHandler told) {
    Select(index);
    const Cue& cue = list_.at(index);
    // Compares the whole cue, with its name, note and targets, not just the number. A cue edited
    // since its Load therefore differs and is loaded again, so the units don't go to the old
    // targets.
    if (played_ && played_->cue == cue && played_->state == CueState::Loaded) {
        // Dropped before going, so that the next poll doesn't find a waiting GO and send it a
        // second time.
        pendingGo_.reset();
        operations_.Supersede([&] { return go(std::move(told)); });
    } else if (played_ && played_->cue == cue && played_->state == CueState::Loading) {
        // Only noted here: polled() looks at it once the state is Loaded.
        pendingGo_ = PendingGo{context_.scheduler.now() + kLoadBound, std::move(told)};
    } else {
        start(index, true, std::move(told));
    }
}

// Refused as a whole unless each unit of the cue in the take may take a goto frame now.
void CuePlayer::start(int index, bool thenGo, OutcomeHandler told) {
    const Cue cue = list_.at(index);
    const std::string command = CueTitle(cue) + (thenGo ? " GO" : " Load");
    const OrderTicket ticket(context_.orders, command, OrderTicket::Scope::Take);
    const std::vector<int> units = unitsInTakeOf(cue);
    if (units.empty()) {
        refuseOutOfTake(command, told);
        return;
    }
    if (RefuseUnreadyUnits(context_, command, TakeNeed::Run, "is in a run state", told, units)) {
        return;
    }
    // The refusals above return before this point, so a refused start leaves the cue played so
    // far, and a GO waiting for it, as they were.
    pendingGo_.reset();
    // A fresh PlayedCue starts in Loading with no longest time, so times from an earlier Load
    // can't win the comparison in load.
    played_.emplace();
    // A copy, so later edits of the list don't alter what is being played.
    played_->cue = cue;
    played_->units = units;
    goTicket_.emplace(context_.orders, CueTitle(cue) + " GO", OrderTicket::Scope::Take);
    changed();
    // load takes its parameters by value, so the coroutine keeps its own once start has returned.
    operations_.Supersede([&] { return load(ticket, thenGo, std::move(told)); });
}

// The Load's outcome goes to the caller of a Load; a GO's caller hears of the GO.
Task<void> CuePlayer::load(OrderTicket ticket, bool thenGo, OutcomeHandler told) {
    const Cue cue = played_->cue;
    const std::vector<int> units = played_->units;
    const UnitsAnswered loaded = co_await CommandUnits(
        context_, ticket, units,
        [targets = cue.targets](int unit) { return command::GotoFrame(*targets[unit]); });
    // Only units that took the goto frame are asked for a time. The others still count in the
    // total: with 9 units, 8 accepting and 7 giving a time, the text says 7/9.
    std::vector<int> accepted;
    for (const UnitsAnswered::Answer& answer : loaded.answers()) {
        if (answer.reply.ok()) {
            accepted.push_back(answer.unit);
        }
    }
    const UnitsAnswered times =
        co_await CommandUnits(context_, ticket, accepted, command::GetGotoTime());
    int ready = 0;
    for (const UnitsAnswered::Answer& answer : times.answers()) {
        if (!answer.reply.ok()) {
            continue;
        }
        ++ready;
        const double seconds = answer.reply.frame.values[0];
        // On equal times the unit answered for first keeps its place.
        if (!played_->longestSeconds || seconds > *played_->longestSeconds) {
            played_->longestSeconds = seconds;
            played_->longestUnit = answer.unit;
        }
    }
    // Marked after the answers, so goWhenReady judges by a poll later than the Load and not by a
    // reading from before the units had their targets.
    loadMark_ = context_.unitTable.pollMarkNow();
    played_->state = CueState::Loaded;
    std::string text =
        FormatBounded("%s loaded: %d/%zu Goto Ready", CueTitle(cue).c_str(), ready, units.size());
    if (played_->longestSeconds) {
        text += FormatBounded(", longest %.1f s (unit %d)", *played_->longestSeconds,
                              *played_->longestUnit + 1);
    }
    const CommandOutcome outcome = Sent(CueTitle(cue) + " Load", loaded, text);
    played_->loaded = outcome.text;
    StatusPrintf(context_.reporter, "%s", outcome.text.c_str());
    if (thenGo) {
        context_.outcomes.tell(outcome);
        // Doesn't go at once: the answers alone don't show the units in Goto Ready, so the GO is
        // left for goWhenReady to send.
        pendingGo_ = PendingGo{context_.scheduler.now() + kLoadBound, std::move(told)};
    } else {
        context_.outcomes.tell(outcome, told);
    }
    changed();
}

// A unit taken out of the take since the Load stays where it is.
Task<void> CuePlayer::go(OutcomeHandler told) {
    const std::string title = CueTitle(played_->cue);
    const std::string command = title + " GO";
    const std::vector<int> units = inTake(played_->units);
    if (units.empty()) {
        refuseOutOfTake(command, told);
        // The state stays Loaded after either refusal, so GO can be tried again without another
        // Load.
        co_return;
    }
    if (RefuseUnreadyUnits(context_, command, TakeNeed::CueGo, "is not in Goto Ready", told,
                           units)) {
        co_return;
    }
    // Narrowed to the units commanded, because completion waits for every unit in this list; one
    // that left the take would hold it up.
    played_->units = units;
    played_->state = CueState::Running;
    // Set before the wait for answers, so the time left runs from the sending.
    played_->goAt = context_.scheduler.now();
    changed();
    const UnitsAnswered answered =
        co_await CommandUnits(context_, *goTicket_, units, command::Goto());
    goMark_ = context_.unitTable.pollMarkNow();
    CommandOutcome outcome = Sent(command, answered, title + " GO sent");
    outcome.takeKind = title;
    StatusPrintf(context_.reporter, "%s", outcome.text.c_str());
    context_.outcomes.tell(outcome, told);
}

void CuePlayer::polled() {
    if (!played_) {
        return;
    }
    if (pendingGo_ && played_->state == CueState::Loaded) {
        goWhenReady();
    } else if (played_->state == CueState::Running) {
        completeWhenArrived();
        // Told at every poll while running, so the time left counts down on display; this also
        // announces completion and the new selection.
        changed();
    }
}

// Called at each poll while a GO waits on a loaded cue. It goes, refuses once the time is up, or
// does nothing and leaves the decision to the next poll.
void CuePlayer::goWhenReady() {
    const bool fresh = context_.hasFreshPollSince(loadMark_);
    const std::vector<int> units = inTake(played_->units);
    // The test for empty keeps the GO back when every unit of the cue has left the take.
    const bool ready =
        fresh && !units.empty() && TakeReadiness(context_, TakeNeed::CueGo, units).ready();
    if (ready) {
        // Moved out first, since the reset destroys the handler held in pendingGo_.
        OutcomeHandler told = std::move(pendingGo_->told);
        pendingGo_.reset();
        operations_.Supersede([&] { return go(std::move(told)); });
    } else if (context_.scheduler.now() >= pendingGo_->until) {
        const OutcomeHandler told = std::move(pendingGo_->told);
        pendingGo_.reset();
        RefuseUnreadyUnits(context_, CueTitle(played_->cue) + " GO", TakeNeed::CueGo,
                           "is not in Goto Ready", told, units);
    }
}

void CuePlayer::completeWhenArrived() {
    if (!context_.hasFreshPollSince(goMark_)) {
        return;
    }
    // Both tests are needed: a busy unit may only be passing its target, and an idle one may stand
    // elsewhere. For a target of 10, a reading of 10.005 counts as arrived and 10.02 doesn't.
    const bool arrived = std::all_of(played_->units.begin(), played_->units.end(), [&](int unit) {
        const float target = *played_->cue.targets[static_cast<std::size_t>(unit)];
        return !context_.unitTable.isBusy(unit) &&
               std::abs(context_.unitTable.units[unit].framePosition - target) <= kArrivedWithin;
    });
    if (!arrived) {
        return;
    }
    played_->state = CueState::Complete;
    context_.log.addEvent(CueTitle(played_->cue) + " complete");
    // Looked up by number, because the list may have been edited since the Load. If the cue is
    // gone or is the last, the selection stays.
    const std::optional<int> index = list_.indexOf(played_->cue.number);
    if (index && *index + 1 < list_.size()) {
        // Set directly and not through Select: polled() calls changed() right after, so listeners
        // are told once for both changes.
        selected_ = *index + 1;
    }
}

void CuePlayer::stopTold(const CommandOutcome& outcome) {
    if (!played_ || !Plays(played_->state)) {
        return;
    }
    // A unit the stop failed to reach counts as well, so the cue ends even if the stop didn't get
    // through to it.
    const bool addressesCue =
        outcome.stopsEverything ||
        std::any_of(played_->units.begin(), played_->units.end(), [&](int unit) {
            return Among(outcome.units, unit) || Among(outcome.notReached, unit);
        });
    if (!addressesCue) {
        return;
    }
    // With the waiting GO dropped and the running operation ended, no later poll sends Goto for
    // this cue.
    pendingGo_.reset();
    operations_.EndRunning();
    played_->state = CueState::Stopped;
    StatusPrintf(context_.reporter, "%s stopped %s (%s)", CueTitle(played_->cue).c_str(),
                 ClockTime(context_.log.now()).c_str(), outcome.command.c_str());
    changed();
}

std::optional<double> CuePlayer::secondsLeft() const {
    if (!played_ || played_->state != CueState::Running || !played_->longestSeconds) {
        return std::nullopt;
    }
    const double passed =
        std::chrono::duration<double>(context_.scheduler.now() - played_->goAt).count();
    // With a longest time of 4.2 s and 3 s passed, 1.2 is left; a cue running over shows 0, not a
    // negative time.
    return std::max(0.0, *played_->longestSeconds - passed);
}

std::string CuePlayer::barText() const {
    if (!played_ || !Plays(played_->state)) {
        return {};
    }
    if (played_->state == CueState::Loaded) {
        return played_->loaded;
    }
    std::string text = CueTitle(played_->cue) + " " + CueStateText(played_->state);
    // secondsLeft gives nothing unless the cue runs, so a loading cue gets no time here.
    if (const std::optional<double> left = secondsLeft()) {
        text += FormatBounded(", %.1f s left", *left);
    }
    return text;
}

Broadcast<int>::Subscription CuePlayer::listen(std::function<void()> changed) {
    return changes_.listen([changed = std::move(changed)](int) { changed(); });
}

std::vector<int> CuePlayer::unitsInTakeOf(const Cue& cue) const {
    return inTake(cue.units());
}

std::vector<int> CuePlayer::inTake(const std::vector<int>& of) const {
    std::vector<int> units;
    for (int unit : of) {
        if (context_.unitTable.units[unit].inTake) {
            units.push_back(unit);
        }
    }
    return units;
}

void CuePlayer::refuseOutOfTake(const std::string& command, const OutcomeHandler& told) {
    const std::string refusal = "no unit of the cue is in the take";
    StatusPrintf(context_.reporter, "%s refused: %s", command.c_str(), refusal.c_str());
    context_.outcomes.tell(Refused(command, {refusal}), told);
}

void CuePlayer::changed() {
    // The 0 carries no meaning; listen drops it before calling the listener.
    changes_.tell(0);
}

}  // namespace orvanta

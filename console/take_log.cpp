/*
 * Follows each take from the command that begins it to its line in the log and its record in the
 * archive. Command outcomes, step run ends and status polls drive it: commandTold() puts a take in
 * underWay_, and a stop, the run's end or a poll takes it out and hands it to end(). A completed
 * take is recorded at once. The others wait in resting_ until recordRested() lets them go, because
 * record() reads the end frames at the moment it runs.
 */
#include "console/take_log.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/text_helpers.h"
#include "console/daily_log_file.h"

namespace orvanta {

namespace {

// A command that begins a take, and the take's kind.
struct TakeCommand {
    const char* command;
    const char* kind;
    bool stepRun;
};

// Matched on the whole command text, case included. A command not listed here begins a take only
// when its outcome carries a takeKind.
constexpr TakeCommand kTakeCommands[] = {
    {"Shoot All", "Shoot All", false},
    {"Repeat Run All", "Repeat Run All", false},
    {"Execute", "Step run", true},
    {"Resume", "Step run resumed", true},
};

const TakeCommand* TakeCommandOf(const std::string& command) {
    for (const TakeCommand& take : kTakeCommands) {
        if (command == take.command) {
            return &take;
        }
    }
    return nullptr;
}

bool Among(const std::vector<int>& units, int unit) {
    return std::find(units.begin(), units.end(), unit) != units.end();
}

// "completed", "stopped by Esc key", "refused by Tarlo 4", "failed: Tarlo 3 link lost"
std::string ResultPhrase(const Take& take) {
    std::string phrase = TakeResultText(take.result);
    if (!take.by.empty()) {
        phrase += take.result == TakeResult::Failed ? ": " : " by ";
        phrase += take.by;
    }
    return phrase;
}

}  // namespace

const char* TakeResultText(TakeResult result) {
    switch (result) {
        case TakeResult::Completed:
            return "completed";
        case TakeResult::Stopped:
            return "stopped";
        case TakeResult::Refused:
            return "refused";
        case TakeResult::Failed:
            return "failed";
    }
    return "";
}

std::string TakeFrameText(float frame) {
    // Rounded first, so that + 0.0 shows a frame just below 0 as "0", not "-0".
    std::string text =
        FormatBounded("%.2f", std::round(static_cast<double>(frame) * 100.0) / 100.0 + 0.0);
    // The two decimals guarantee a point that stops the loop, so zeros of the whole part stay:
    // "120.00" becomes "120." and then "120", and "57.50" becomes "57.5".
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::string TakeLogLine(const Take& take) {
    std::string line = FormatBounded("Take %d %s %s, %s to %s;", take.number, take.kind.c_str(),
                                     ResultPhrase(take).c_str(), ClockTime(take.started).c_str(),
                                     ClockTime(take.ended).c_str());
    for (std::size_t i = 0; i < take.units.size(); ++i) {
        const TakeUnit& unit = take.units[i];
        line += FormatBounded("%s %s frame %s to %s", i == 0 ? "" : ",", unit.name.c_str(),
                              TakeFrameText(unit.frameAtStart).c_str(),
                              TakeFrameText(unit.frameAtEnd).c_str());
    }
    return line;
}

// The subscriptions are the last members, so everything the callbacks use exists before they can
// be called and outlives them. The callbacks hold `this`, which is why a TakeLog must not be
// copied.
TakeLog::TakeLog(ConsoleContext& context, UnitSupervisor& supervisor, TakeArchive* archive)
    : context_(context),
      archive_(archive),
      outcomes_(
          context.outcomes.listen([this](const CommandOutcome& outcome) { commandTold(outcome); })),
      stepRuns_(context.stepRunEnds.listen([this](const StepRunEnd& end) { stepRunEnded(end); })),
      polls_(supervisor.listenToPolls([this] { polled(); })) {}

// Uses the context and the archive, so both must outlive this object. Takes still in underWay_ are
// not recorded.
TakeLog::~TakeLog() {
    recordRested(true);
}

std::vector<Take> TakeLog::takesUnderWay() const {
    std::vector<Take> takes;
    for (const UnderWay& take : underWay_) {
        takes.push_back(take.take);
    }
    return takes;
}

void TakeLog::commandTold(const CommandOutcome& outcome) {
    if (outcome.stop) {
        stopTold(outcome);
        return;
    }
    // A take stopped for a refusal ended with its stop; the command's own outcome tells the rest.
    const TakeCommand* command = TakeCommandOf(outcome.command);
    if ((command == nullptr && outcome.takeKind.empty()) || !outcome.sent || outcome.stoppedTake) {
        return;
    }
    std::vector<int> units = outcome.units;
    units.insert(units.end(), outcome.notReached.begin(), outcome.notReached.end());
    std::sort(units.begin(), units.end());
    // A listed command runs over the units in the take at this moment, so the table replaces the
    // outcome's units; those serve for a takeKind alone.
    if (command != nullptr) {
        units = context_.unitTable.unitsInTake();
    }
    if (units.empty()) {
        return;
    }
    const bool stepRun = command != nullptr && command->stepRun;
    // Before begin(), so that waiting takes read their end frames before this take is followed,
    // and their lines come first in the log.
    recordRested(true);
    UnderWay take = begin(command != nullptr ? command->kind : outcome.takeKind, stepRun, units);
    // A refused take still uses up a number, but goes to end() without ever being in underWay_.
    if (!outcome.refusedBy.empty()) {
        end(std::move(take), TakeResult::Refused, unitNames(outcome.refusedBy));
        return;
    }
    // For a take that is no step run this text waits in `failure`: the take stays under way until
    // polled() ends it, then as failed even when its units are all at rest.
    if (!outcome.notReached.empty()) {
        take.failure = "not reached: " + unitNames(outcome.notReached);
    }
    if (stepRun && !outcome.late.empty()) {
        take.failure = "no answer in time: " + unitNames(outcome.late);
    }
    // A step run that did not start ends here; one that started ends with the run.
    if (stepRun && !take.failure.empty()) {
        // Copied out first: the take is moved into the same call, and the order in which arguments
        // are made is not fixed, so its failure could already be empty.
        std::string failure = take.failure;
        end(std::move(take), TakeResult::Failed, std::move(failure));
        return;
    }
    underWay_.push_back(std::move(take));
}

void TakeLog::stopTold(const CommandOutcome& outcome) {
    std::vector<int> addressed = outcome.units;
    addressed.insert(addressed.end(), outcome.notReached.begin(), outcome.notReached.end());
    // Noted for each addressed unit, whether or not a take is under way: stepRunEnded() looks here
    // when a run's end names only the unit. The unit number is the index, so it must be below
    // kUnitCount.
    for (int unit : addressed) {
        lastStopOf_[unit] = outcome.command;
    }
    // One addressed unit is enough: a stop of unit 2 alone ends a take over units 1, 2 and 3 as a
    // whole.
    const auto stopped = [&](const UnderWay& take) {
        return outcome.stopsEverything ||
               std::any_of(take.take.units.begin(), take.take.units.end(),
                           [&](const TakeUnit& unit) { return Among(addressed, unit.unit); });
    };
    std::vector<UnderWay> ended;
    for (auto it = underWay_.begin(); it != underWay_.end();) {
        if (stopped(*it)) {
            ended.push_back(std::move(*it));
            it = underWay_.erase(it);
        } else {
            ++it;
        }
    }
    for (UnderWay& take : ended) {
        if (outcome.stoppedTake) {
            end(std::move(take), TakeResult::Refused, unitNames(outcome.refusedBy));
        } else {
            end(std::move(take), TakeResult::Stopped, outcome.command);
        }
    }
}

// The step run's own end: a stop of everything ends the run before its outcome is told, and
// that outcome, which names the press, ends the take.
void TakeLog::stepRunEnded(const StepRunEnd& runEnd) {
    const auto run = std::find_if(underWay_.begin(), underWay_.end(),
                                  [](const UnderWay& take) { return take.stepRun; });
    // Nothing is left to end when a stop told earlier, or a start that failed, has already closed
    // the run's take.
    if (run == underWay_.end()) {
        return;
    }
    TakeResult result = TakeResult::Completed;
    std::string by;
    switch (runEnd.kind) {
        case StepRunEnd::Kind::Done:
            break;
        case StepRunEnd::Kind::Stopped:
            if (runEnd.by.empty() && !runEnd.unit) {
                return;
            }
            // With no `by` there must be a unit, as the test above has returned otherwise, so
            // reading it is valid.
            result = TakeResult::Stopped;
            by = runEnd.by.empty() ? lastStopOf_[*runEnd.unit] : runEnd.by;
            break;
        case StepRunEnd::Kind::Refused:
            result = TakeResult::Refused;
            by = runEnd.unit ? UnitLabelText(context_.unitTable, *runEnd.unit) : runEnd.by;
            break;
        case StepRunEnd::Kind::Failed:
            result = TakeResult::Failed;
            by = runEnd.by;
            break;
    }
    UnderWay take = std::move(*run);
    underWay_.erase(run);
    end(std::move(take), result, std::move(by));
}

void TakeLog::polled() {
    std::vector<std::pair<UnderWay, std::string>> ended;
    for (auto it = underWay_.begin(); it != underWay_.end();) {
        // Loss is looked at before rest: one lost unit ends the take at once, without waiting for
        // the others, and its text takes the place of a failure noted at the start.
        std::string lost = it->stepRun ? std::string() : lostUnits(*it);
        if (it->stepRun || (lost.empty() && !unitsBack(*it))) {
            ++it;
            continue;
        }
        std::string failure = lost.empty() ? it->failure : std::move(lost);
        ended.emplace_back(std::move(*it), std::move(failure));
        it = underWay_.erase(it);
    }
    for (auto& [take, failure] : ended) {
        const TakeResult result = failure.empty() ? TakeResult::Completed : TakeResult::Failed;
        end(std::move(take), result, std::move(failure));
    }
    // Comes after the loop, so a take that has just failed for a lost unit is recorded in this
    // same call, while one whose units are all still linked waits for a later poll.
    recordRested(false);
}

void TakeLog::recordRested(bool all) {
    const Scheduler::Clock::time_point now = context_.scheduler.now();
    std::vector<Take> rested;
    for (auto it = resting_.begin(); it != resting_.end();) {
        // No timer watches kRestLimit; it is tested only when a poll or a new take leads here. For
        // an end at 10 s, units still moving and polls at 14.9 and 15.4 s, the take is recorded at
        // 15.4 s.
        if (all || now - it->ended >= kRestLimit || !lostUnits(*it).empty() || unitsBack(*it)) {
            rested.push_back(std::move(it->take));
            it = resting_.erase(it);
        } else {
            ++it;
        }
    }
    for (Take& take : rested) {
        record(std::move(take));
    }
}

TakeLog::UnderWay TakeLog::begin(const std::string& kind, bool stepRun,
                                 const std::vector<int>& units) {
    UnderWay take;
    take.take.number = nextNumber();
    take.take.kind = kind;
    take.take.started = context_.log.now();
    for (int unit : units) {
        // The frame the table holds now stands for the end as well, until record() puts the real
        // one in.
        const float frame = context_.unitTable.units[unit].framePosition;
        take.take.units.push_back({unit, UnitLabelText(context_.unitTable, unit), frame, frame});
    }
    take.began = context_.unitTable.pollMarkNow();
    take.stepRun = stepRun;
    return take;
}

std::string TakeLog::lostUnits(const UnderWay& take) const {
    // Names only the first lost unit, in the take's order. The table is asked before the link, so
    // a unit no longer connected reads "disconnected" whatever the state of its link.
    for (const TakeUnit& unit : take.take.units) {
        if (!context_.unitTable.isConnected(unit.unit)) {
            return unit.name + " disconnected";
        }
        if (!context_.link(unit.unit).isUp()) {
            return unit.name + " link lost";
        }
    }
    return {};
}

// Every unit has finished a poll that began after the take's command, and that poll shows it
// no longer moving.
bool TakeLog::unitsBack(const UnderWay& take) const {
    return std::all_of(take.take.units.begin(), take.take.units.end(), [&](const TakeUnit& unit) {
        const UnitSlot& slot = context_.unitTable.units[unit.unit];
        // With a mark of 7, an answer to poll 7 may show the unit before it moved and does not
        // count; poll 8 answered but only 7 finished is still incomplete; 8 and 8 passes.
        return slot.lastPollAnswered > take.began[unit.unit] &&
               slot.pollsFinished >= slot.lastPollAnswered &&
               RunStateLook(slot.runState) != UnitLook::Moving;
    });
}

void TakeLog::end(UnderWay take, TakeResult result, std::string by) {
    take.take.ended = context_.log.now();
    take.take.result = result;
    take.take.by = std::move(by);
    if (result == TakeResult::Completed) {
        record(std::move(take.take));
        return;
    }
    // From here `began` marks the end instead of the start, so that unitsBack() asks for a poll
    // begun after it. `ended` is kept on the scheduler's clock for kRestLimit, apart from the
    // log's time that the record shows.
    take.began = context_.unitTable.pollMarkNow();
    take.ended = context_.scheduler.now();
    resting_.push_back(std::move(take));
}

void TakeLog::record(Take take) {
    for (TakeUnit& unit : take.units) {
        // Read now, not when the end became known: for a take that waited in resting_, this is
        // where its units came to rest.
        unit.frameAtEnd = context_.unitTable.units[unit.unit].framePosition;
    }
    context_.log.addEvent(TakeLogLine(take), std::nullopt, LogKind::Take);
    if (archive_ != nullptr) {
        archive_->keep(take);
    }
}

int TakeLog::nextNumber() {
    const std::chrono::year_month_day today = LocalDay(context_.log.now());
    // `day_` starts empty, so the first take asks the archive, and after that only a change of day
    // does. If the day's last kept take is 4, the next is 5; without an archive each day begins at
    // 1.
    if (day_ != today) {
        day_ = today;
        lastNumber_ = archive_ != nullptr ? archive_->lastTakeNumber(today) : 0;
    }
    return ++lastNumber_;
}

std::string TakeLog::unitNames(const std::vector<int>& units) const {
    std::string names;
    for (int unit : units) {
        names += (names.empty() ? "" : ", ") + UnitLabelText(context_.unitTable, unit);
    }
    return names;
}

}  // namespace orvanta

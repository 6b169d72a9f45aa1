#include "pages/browse/browse_sync.h"

#include <algorithm>
#include <string>

#include "base/scoped_flag.h"
#include "base/text_helpers.h"
#include "console/command_units.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

// A sync only runs gotos this short, so the other units are not left far behind the master.
constexpr float kLongestSyncGotoSeconds = 1.0f;
constexpr float kFullBrowseSpeed = 1.0f;
// The sync's boxes replace each other: the operator reads the latest.
constexpr const char* kSyncBoxes = "Sync";

bool IsStopping(std::int16_t runState) {
    return runState == run_state::kStopping || runState == run_state::kStoppingToo;
}

}  // namespace

BrowseSync::BrowseSync(ConsoleContext& context, UnitSupervisor& supervisor,
                       TimerService& pageTimers)
    : context_(context), supervisor_(supervisor), timers_(pageTimers), operations_(context, [this] {
          timers_.stop(kSyncTimerId);
          timers_.stop(kFollowTimerId);
      }) {
    operations_.Describe("the browse sync", [this] {
        return timers_.isRunning(kSyncTimerId) || timers_.isRunning(kFollowTimerId);
    });
}

void BrowseSync::setMasterUnit(int unit) {
    if (unit >= 0 && unit < kUnitCount) {
        masterUnit_ = static_cast<std::int16_t>(unit);
    }
}

// A master whose link is lost has no frame to sync to: its last one may be long past. The
// refused press changes nothing: whatever the sync ran before goes on.
bool BrowseSync::refusedWithoutMaster() {
    if (context_.isReachable(masterUnit_)) {
        return false;
    }
    // Numbered as the operator sees units, like every other text.
    const std::string text =
        context_.unitTable.isConnected(masterUnit_)
            ? FormatBounded("Master %d is not answering: its link is lost", masterUnit_ + 1)
            : FormatBounded("Master %d is not connected", masterUnit_ + 1);
    ShowPressBox(context_, OrderTicket(context_.orders), BoxMessage(text), kSyncBoxes);
    return true;
}

std::vector<int> BrowseSync::otherUnits() const {
    std::vector<int> others;
    for (int unit : context_.unitTable.unitsInTake()) {
        if (unit != masterUnit_ && (!ticket_ || ticket_->allows(unit))) {
            others.push_back(unit);
        }
    }
    return others;
}

// Without a press behind it (a timer fired before any) there is nothing to drive either.
bool BrowseSync::endWhenNothingLeftToDrive() {
    if (ticket_) {
        const std::vector<int> taking = context_.unitTable.unitsInTake();
        const bool anyOther = std::any_of(taking.begin(), taking.end(),
                                          [this](int unit) { return unit != masterUnit_; });
        if (!anyOther || !otherUnits().empty()) {
            return false;
        }
    }
    syncState_ = SyncState::Done;
    timers_.stop(kSyncTimerId);
    timers_.stop(kFollowTimerId);
    return true;
}

// Every step of an earlier sync ends at the press: its pass waiting on a unit or a box, and its
// timer with a tick that may already be due, so nothing of it goes out behind the new Stops.
void BrowseSync::Sync() {
    if (refusedWithoutMaster()) {
        return;
    }
    operations_.Supersede([this] {
        ticket_.emplace(context_.orders, "Sync");
        syncState_ = SyncState::Done;
        timers_.stop(kSyncTimerId);
        timers_.stop(kFollowTimerId);
        return startSync();
    });
}

// The others not on the master's frame are all stopped at once.
Task<void> BrowseSync::startSync() {
    syncTarget_ = context_.unitTable.units[masterUnit_].framePosition;
    std::vector<int> offFrame;
    for (int unit : otherUnits()) {
        if (context_.unitTable.units[unit].framePosition != syncTarget_) {
            offFrame.push_back(unit);
        }
    }
    if (offFrame.empty()) {
        co_return;
    }
    const UnitsAnswered stopped =
        co_await CommandUnits(context_, *ticket_, offFrame, command::Stop());
    for (const UnitsAnswered::Answer& answer : stopped.answers()) {
        StatusPrintf(context_.reporter, "Tarlo %d sent Stop", answer.unit + 1);
    }
    syncState_ = SyncState::NeedsSync;
    stepPollMark_ = context_.unitTable.pollMarkNow();
    timers_.start(kSyncTimerId, kSyncPeriodMs);
}

// The sequence ends where it stands; its state is kept for the operator to see.
void BrowseSync::SyncBrowse() {
    if (refusedWithoutMaster()) {
        return;
    }
    operations_.EndRunning();
    ticket_.emplace(context_.orders, "Sync Browse");
    timers_.start(kFollowTimerId, kFollowPeriodMs);
    timers_.stop(kSyncTimerId);
}

void BrowseSync::StopAll() {
    supervisor_.StopEverything("STOP (Browse page)");
}

void BrowseSync::onTimer(int timerId) {
    // A tick or pass falling due while the last one still waits (for a unit, or inside a box
    // it raised) is dropped: it would act again on the same run states. So is one of a timer
    // stopped since it fell due: it belongs to a sync that has ended.
    if (!timers_.isRunning(timerId)) {
        return;
    }
    if (timerId == kSyncTimerId && !inSyncTick_) {
        operations_.Spawn(runSyncTick());
    } else if (timerId == kFollowTimerId && !inFollowPass_) {
        operations_.Spawn(followPass());
    }
}

Task<void> BrowseSync::runSyncTick() {
    const ScopedFlag ticking(inSyncTick_);
    if (endWhenNothingLeftToDrive()) {
        co_return;
    }
    co_await syncStep();
    if (!inFollowPass_) {
        co_await followPass();
    }
}

Task<void> BrowseSync::syncStep() {
    // Until a poll pass that began after the last step has finished, the table may still
    // show units browsing or stopping that were since stopped, or in Goto Ready though
    // already sent Goto.
    if (!context_.hasFreshPollSince(stepPollMark_)) {
        co_return;
    }
    switch (syncState_) {
        case SyncState::NeedsSync:
            co_await stepNeedsSync();
            break;
        case SyncState::NeedsGoto:
            co_await stepNeedsGoto();
            break;
        case SyncState::NeedsBrowse:
            co_await stepNeedsBrowse();
            break;
        case SyncState::Done:
            co_return;
    }
    stepPollMark_ = context_.unitTable.pollMarkNow();
}

Task<void> BrowseSync::stepNeedsSync() {
    bool stillStopping = false;
    std::vector<int> idle;
    for (int unit : otherUnits()) {
        const std::int16_t runState = context_.unitTable.units[unit].runState;
        if (runState < run_state::kGotoReady) {
            idle.push_back(unit);
        } else if (runState != run_state::kBrowsing) {
            StatusPrintf(context_.reporter, "Unit %d is in state %d SYNC_NEEDSSYNC", unit + 1,
                         runState);
            // A unit still stopping from Sync's Stop reaches an HHB state shortly; passing it
            // over would leave it without a goto target and the sequence waiting for ever.
            stillStopping = stillStopping || IsStopping(runState);
        }
    }
    co_await CommandUnits(context_, *ticket_, idle, command::GotoFrame(syncTarget_));
    if (!stillStopping) {
        syncState_ = SyncState::NeedsGoto;
    }
}

// Every unit in Goto Ready is asked its goto time at once; only when none would take too long
// do they all get their Goto, together.
Task<void> BrowseSync::stepNeedsGoto() {
    bool ready = true;
    std::vector<int> gotoReady;
    for (int unit : otherUnits()) {
        const std::int16_t runState = context_.unitTable.units[unit].runState;
        if (runState == run_state::kGotoReady) {
            gotoReady.push_back(unit);
        } else if (runState != run_state::kGoingTo && runState != run_state::kBrowsing) {
            ready = false;
        }
    }
    const bool quick = co_await gotosQuick(gotoReady);
    if (!quick) {
        co_return;
    }
    co_await CommandUnits(context_, *ticket_, gotoReady, command::Goto());
    if (ready) {
        syncState_ = SyncState::NeedsBrowse;
    }
}

// False when a goto would take too long, or a goto time did not come: that aborts the sync.
Task<bool> BrowseSync::gotosQuick(std::vector<int> units) {
    const UnitsAnswered times =
        co_await CommandUnits(context_, *ticket_, units, command::GetGotoTime());
    for (const UnitsAnswered::Answer& answer : times.answers()) {
        // A failed exchange carries no duration: its own failure is told, never one the unit
        // did not give.
        if (!answer.reply.ok()) {
            abortSync(FormatBounded("Goto time of Tarlo %d not received - aborting Sync",
                                    answer.unit + 1));
            co_return false;
        }
        const float seconds = answer.reply.frame.values[0];
        // Written so that a duration that is not a number aborts too.
        if (!(seconds <= kLongestSyncGotoSeconds)) {
            abortSync(FormatBounded("Goto on Tarlo %d too long %4.1f seconds - aborting Sync",
                                    answer.unit + 1, static_cast<double>(seconds)));
            co_return false;
        }
    }
    co_return true;
}

void BrowseSync::abortSync(const std::string& text) {
    syncState_ = SyncState::Done;
    timers_.stop(kSyncTimerId);
    StatusPrintf(context_.reporter, "%s", text.c_str());
    ShowPressBox(context_, *ticket_, BoxMessage(text), kSyncBoxes);
}

// In sync only once a poll newer than every command of the sync shows each other unit browsing
// on the master's frame, its link up; until then each tick's follow pass steers the browsing
// ones.
Task<void> BrowseSync::stepNeedsBrowse() {
    const UnitTable& table = context_.unitTable;
    bool inSync = true;
    std::vector<int> idle;
    for (int unit : otherUnits()) {
        const UnitSlot& slot = table.units[unit];
        if (slot.runState < run_state::kGotoReady) {
            idle.push_back(unit);
        }
        // A unit whose link is lost shows only where it was.
        inSync = inSync && context_.isReachable(unit) && slot.runState == run_state::kBrowsing &&
                 slot.framePosition == table.units[masterUnit_].framePosition;
    }
    co_await CommandUnits(context_, *ticket_, idle, command::BrowseMode());
    if (inSync) {
        syncState_ = SyncState::Done;
        timers_.stop(kSyncTimerId);
        StatusPrintf(context_.reporter, "All Browsing in Sync now");
    }
}

// Each browsing unit is sent its own speed, all at once; a unit on the master's frame keeps the
// speed it last received.
Task<void> BrowseSync::followPass() {
    // A pass falling due while this one waits for a unit is dropped.
    const ScopedFlag following(inFollowPass_);
    if (endWhenNothingLeftToDrive()) {
        co_return;
    }
    const UnitTable& table = context_.unitTable;
    std::vector<int> behind;
    for (int unit : otherUnits()) {
        if (table.units[unit].runState == run_state::kBrowsing &&
            table.units[masterUnit_].framePosition != table.units[unit].framePosition) {
            behind.push_back(unit);
        }
    }
    co_await CommandUnits(context_, *ticket_, behind, [&table, this](int unit) {
        const float error =
            table.units[masterUnit_].framePosition - table.units[unit].framePosition;
        // Within full speed either way, as every other browse speed the console sends.
        return command::BrowseSpeed(
            0, std::clamp(error / damping_, -kFullBrowseSpeed, kFullBrowseSpeed));
    });
    // A unit sent a speed moves on: the next sync step waits for a poll that saw it since.
    if (!behind.empty()) {
        stepPollMark_ = context_.unitTable.pollMarkNow();
    }
}

}  // namespace orvanta

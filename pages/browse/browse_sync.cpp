#include "pages/browse/browse_sync.h"

#include <algorithm>
#include <string>

#include "base/scoped_flag.h"
#include "base/text_helpers.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

// A sync only runs gotos this short, so the other units are not left far behind the master.
constexpr float kLongestSyncGotoSeconds = 1.0f;
constexpr float kFullBrowseSpeed = 1.0f;

bool IsStopping(std::int16_t runState) {
    return runState == run_state::kStopping || runState == run_state::kStoppingToo;
}

}  // namespace

BrowseSync::BrowseSync(ConsoleContext& context, UnitSupervisor& supervisor,
                       TimerService& pageTimers)
    : context_(context),
      supervisor_(supervisor),
      timers_(pageTimers),
      operations_(context, [this] {
          timers_.stop(kSyncTimerId);
          timers_.stop(kFollowTimerId);
      }) {
    operations_.Describe("the sync", [this] {
        return timers_.isRunning(kSyncTimerId) || timers_.isRunning(kFollowTimerId);
    });
}

void BrowseSync::setMasterUnit(int unit) {
    if (unit >= 0 && unit < kUnitCount) {
        masterUnit_ = static_cast<std::int16_t>(unit);
    }
}

Task<bool> BrowseSync::masterConnected() {
    if (context_.unitTable.isConnected(masterUnit_)) {
        co_return true;
    }
    // Numbered as the operator sees units, like every other text.
    co_await MessageBoxPrintf(context_.reporter, "Master %d is not connected", masterUnit_ + 1);
    co_return false;
}

bool BrowseSync::isOtherUnit(int unit) const {
    return unit != masterUnit_ && context_.unitTable.isConnected(unit);
}

std::vector<int> BrowseSync::otherUnits() const {
    std::vector<int> others;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (isOtherUnit(unit)) {
            others.push_back(unit);
        }
    }
    return others;
}

void BrowseSync::Sync() {
    operations_.Spawn(sync());
}

Task<void> BrowseSync::sync() {
    const bool masterThere = co_await masterConnected();
    if (!masterThere) {
        co_return;
    }
    syncTarget_ = context_.unitTable.units[masterUnit_].framePosition;
    bool stoppedAny = false;
    for (int unit : otherUnits()) {
        if (context_.unitTable.units[unit].framePosition != syncTarget_) {
            co_await command::Stop(context_, unit);
            StatusPrintf(context_.reporter, "Tarlo %d sent Stop", unit + 1);
            stoppedAny = true;
        }
    }
    if (stoppedAny) {
        syncState_ = SyncState::NeedsSync;
        stepPollMark_ = context_.unitTable.pollMarkNow();
        timers_.start(kSyncTimerId, kSyncPeriodMs);
    }
    timers_.stop(kFollowTimerId);
}

void BrowseSync::SyncBrowse() {
    operations_.Spawn(syncBrowse());
}

Task<void> BrowseSync::syncBrowse() {
    const bool masterThere = co_await masterConnected();
    if (!masterThere) {
        co_return;
    }
    timers_.start(kFollowTimerId, kFollowPeriodMs);
    timers_.stop(kSyncTimerId);
}

void BrowseSync::StopAll() {
    supervisor_.StopEverything("STOP (Browse page)");
}

void BrowseSync::onTimer(int timerId) {
    // A tick or pass falling due while the last one still waits (for a unit, or inside a box
    // it raised) is dropped: it would act again on the same run states.
    if (timerId == kSyncTimerId && !inSyncTick_) {
        operations_.Spawn(syncTick());
    } else if (timerId == kFollowTimerId && !inFollowPass_) {
        operations_.Spawn(followPass());
    }
}

Task<void> BrowseSync::syncTick() {
    const ScopedFlag ticking(inSyncTick_);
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
    for (int unit : otherUnits()) {
        const std::int16_t runState = context_.unitTable.units[unit].runState;
        if (runState < run_state::kGotoReady) {
            co_await command::GotoFrame(context_, unit, syncTarget_);
        } else if (runState != run_state::kBrowsing) {
            StatusPrintf(context_.reporter, "Unit %d is in state %d SYNC_NEEDSSYNC", unit + 1,
                         runState);
            // A unit still stopping from Sync's Stop reaches an HHB state shortly; passing it
            // over would leave it without a goto target and the sequence waiting for ever.
            stillStopping = stillStopping || IsStopping(runState);
        }
    }
    if (!stillStopping) {
        syncState_ = SyncState::NeedsGoto;
    }
}

Task<void> BrowseSync::stepNeedsGoto() {
    bool ready = true;
    for (int unit : otherUnits()) {
        const std::int16_t runState = context_.unitTable.units[unit].runState;
        if (runState == run_state::kGotoReady) {
            const bool wentOn = co_await gotoIfQuick(unit);
            if (!wentOn) {
                co_return;
            }
        } else if (runState != run_state::kGoingTo && runState != run_state::kBrowsing) {
            ready = false;
        }
    }
    if (ready) {
        syncState_ = SyncState::NeedsBrowse;
    }
}

Task<bool> BrowseSync::gotoIfQuick(int unit) {
    const CommandFrame reply = co_await command::GetGotoTime(context_, unit);
    // A failed exchange leaves another command's bytes in the reply: its own failure is told,
    // never a duration the unit did not give.
    if (!IsSuccessfulReply(reply)) {
        co_await abortSync(FormatBounded("Goto time of Tarlo %d not received - aborting Sync",
                                         unit + 1));
        co_return false;
    }
    const float seconds = reply.values[0];
    // Written so that a duration that is not a number aborts too.
    if (!(seconds <= kLongestSyncGotoSeconds)) {
        co_await abortSync(FormatBounded("Goto on Tarlo %d too long %4.1f seconds - aborting Sync",
                                         unit + 1, static_cast<double>(seconds)));
        co_return false;
    }
    co_await command::Goto(context_, unit);
    co_return true;
}

Task<void> BrowseSync::abortSync(std::string text) {
    syncState_ = SyncState::Done;
    timers_.stop(kSyncTimerId);
    StatusPrintf(context_.reporter, "%s", text.c_str());
    co_await MessageBoxPrintf(context_.reporter, "%s", text.c_str());
}

Task<void> BrowseSync::stepNeedsBrowse() {
    bool all = true;
    for (int unit : otherUnits()) {
        const std::int16_t runState = context_.unitTable.units[unit].runState;
        if (runState < run_state::kGotoReady) {
            co_await command::BrowseMode(context_, unit);
        } else if (runState != run_state::kBrowsing) {
            all = false;
        }
    }
    if (all) {
        syncState_ = SyncState::Done;
        timers_.stop(kSyncTimerId);
        StatusPrintf(context_.reporter, "All Browsing in Sync now");
    }
}

Task<void> BrowseSync::followPass() {
    // An erring unit raises one box at a time, not one every 100 ms.
    const ScopedFlag following(inFollowPass_);
    const UnitTable& table = context_.unitTable;
    for (int unit : otherUnits()) {
        if (table.units[unit].runState != run_state::kBrowsing) {
            continue;
        }
        const float error =
            table.units[masterUnit_].framePosition - table.units[unit].framePosition;
        // On frame: the unit keeps the speed it last received.
        if (error != 0.0f) {
            // Within full speed either way, as every other browse speed the console sends.
            const float speed = std::clamp(error / damping_, -kFullBrowseSpeed, kFullBrowseSpeed);
            co_await command::BrowseSpeed(context_, unit, 0, speed);
        }
    }
}

}  // namespace orvanta

#include "pages/browse/browse_sync.h"

#include <string>

#include "base/text_helpers.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

// A sync only runs gotos this short, so the other units are not left far behind the master.
constexpr float kLongestSyncGotoSeconds = 1.0f;

bool IsStopping(std::int16_t runState) {
    return runState == run_state::kStopping || runState == run_state::kStoppingToo;
}

}  // namespace

BrowseSync::BrowseSync(ConsoleContext& context, TimerService& pageTimers)
    : context_(context), timers_(pageTimers) {}

void BrowseSync::setMasterUnit(int unit) {
    if (unit >= 0 && unit < kUnitCount) {
        masterUnit_ = static_cast<std::int16_t>(unit);
    }
}

bool BrowseSync::masterConnected() {
    if (context_.unitTable.isConnected(masterUnit_)) {
        return true;
    }
    MessageBoxPrintf(context_.reporter, "Master %d is not connected", masterUnit_);
    return false;
}

bool BrowseSync::isOtherUnit(int unit) const {
    return unit != masterUnit_ && context_.unitTable.isConnected(unit);
}

template <typename Visit>
void BrowseSync::forEachOtherUnit(Visit&& visit) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (isOtherUnit(unit)) {
            visit(unit);
        }
    }
}

void BrowseSync::Sync() {
    if (!masterConnected()) {
        return;
    }
    syncTarget_ = context_.unitTable.units[masterUnit_].framePosition;
    bool stoppedAny = false;
    forEachOtherUnit([&](int unit) {
        if (context_.unitTable.units[unit].framePosition != syncTarget_) {
            command::Stop(context_, unit);
            StatusPrintf(context_.reporter, "Tarlo %d sent Goto", unit + 1);
            stoppedAny = true;
        }
    });
    if (stoppedAny) {
        syncState_ = SyncState::SYNC_NEEDSSYNC;
        stepPollMark_ = context_.unitTable.pollMarkNow();
        timers_.start(kSyncTimerId, kSyncPeriodMs);
    }
    timers_.stop(kFollowTimerId);
}

void BrowseSync::SyncBrowse() {
    if (!masterConnected()) {
        return;
    }
    timers_.start(kFollowTimerId, kFollowPeriodMs);
    timers_.stop(kSyncTimerId);
}

void BrowseSync::StopAll() {
    timers_.stop(kSyncTimerId);
    timers_.stop(kFollowTimerId);
    command::ForEachConnectedUnit(context_, [&](int unit) { command::Stop(context_, unit); });
}

void BrowseSync::onTimer(int timerId) {
    if (timerId == kSyncTimerId) {
        syncTick();
    } else if (timerId == kFollowTimerId) {
        followPass();
    }
}

void BrowseSync::syncTick() {
    // A tick falling due inside a message box of this tick would run the step again on the
    // same run states: dropped.
    if (inSyncTick_) {
        return;
    }
    inSyncTick_ = true;
    syncStep();
    followPass();
    inSyncTick_ = false;
}

void BrowseSync::syncStep() {
    // Until a poll pass that began after the last step has finished, the table may still
    // show units browsing or stopping that were since stopped, or in Goto Ready though
    // already sent Goto.
    if (!context_.unitTable.hasFreshPollSince(stepPollMark_)) {
        return;
    }
    switch (syncState_) {
        case SyncState::SYNC_NEEDSSYNC:
            stepNeedsSync();
            break;
        case SyncState::SYNC_NEEDSGOTO:
            stepNeedsGoto();
            break;
        case SyncState::SYNC_NEEDSBROWSE:
            stepNeedsBrowse();
            break;
        case SyncState::SYNC_DONE:
            return;
    }
    stepPollMark_ = context_.unitTable.pollMarkNow();
}

void BrowseSync::stepNeedsSync() {
    bool stillStopping = false;
    forEachOtherUnit([&](int unit) {
        const std::int16_t runState = context_.unitTable.units[unit].runState;
        if (runState < run_state::kGotoReady) {
            command::GotoFrame(context_, unit, syncTarget_);
        } else if (runState != run_state::kBrowsing) {
            StatusPrintf(context_.reporter, "Unit %d is in state %d SYNC_NEEDSSYNC", unit,
                         runState);
            // A unit still stopping from Sync's Stop reaches an HHB state shortly; passing it
            // over would leave it without a goto target and the sequence waiting for ever.
            stillStopping = stillStopping || IsStopping(runState);
        }
    });
    if (!stillStopping) {
        syncState_ = SyncState::SYNC_NEEDSGOTO;
    }
}

void BrowseSync::stepNeedsGoto() {
    bool ready = true;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (!isOtherUnit(unit)) {
            continue;
        }
        const std::int16_t runState = context_.unitTable.units[unit].runState;
        if (runState == run_state::kGotoReady) {
            if (!gotoIfQuick(unit)) {
                return;
            }
        } else if (runState != run_state::kGoingTo && runState != run_state::kBrowsing) {
            ready = false;
        }
    }
    if (ready) {
        syncState_ = SyncState::SYNC_NEEDSBROWSE;
    }
}

bool BrowseSync::gotoIfQuick(int unit) {
    const CommandFrame reply = command::GetGotoTime(context_, unit);
    const float seconds = reply.values[0];
    // Written so that a duration that is not a number aborts too.
    if (reply.error != 0 || !(seconds <= kLongestSyncGotoSeconds)) {
        abortSync(unit, seconds);
        return false;
    }
    command::Goto(context_, unit);
    return true;
}

void BrowseSync::abortSync(int unit, float seconds) {
    syncState_ = SyncState::SYNC_DONE;
    timers_.stop(kSyncTimerId);
    const std::string text =
        FormatBounded("Goto on Tarlo %d too long %4.1f seconds - aborting Sync", unit + 1, seconds);
    StatusPrintf(context_.reporter, "%s", text.c_str());
    MessageBoxPrintf(context_.reporter, "%s", text.c_str());
}

void BrowseSync::stepNeedsBrowse() {
    bool all = true;
    forEachOtherUnit([&](int unit) {
        const std::int16_t runState = context_.unitTable.units[unit].runState;
        if (runState < run_state::kGotoReady) {
            command::BrowseMode(context_, unit);
        } else if (runState != run_state::kBrowsing) {
            all = false;
        }
    });
    if (all) {
        syncState_ = SyncState::SYNC_DONE;
        timers_.stop(kSyncTimerId);
        StatusPrintf(context_.reporter, "All Browsing in Sync now");
    }
}

void BrowseSync::followPass() {
    // A pass falling due inside an error box of this pass is dropped: an erring unit would
    // otherwise stack a new box every 100 ms.
    if (inFollowPass_) {
        return;
    }
    inFollowPass_ = true;
    const UnitTable& table = context_.unitTable;
    forEachOtherUnit([&](int unit) {
        if (table.units[unit].runState != run_state::kBrowsing) {
            return;
        }
        const float error =
            table.units[masterUnit_].framePosition - table.units[unit].framePosition;
        // On frame: the unit keeps the speed it last received.
        if (error != 0.0f) {
            command::BrowseSpeed(context_, unit, 0, error / damping_);
        }
    });
    inFollowPass_ = false;
}

}  // namespace orvanta

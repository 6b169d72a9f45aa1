#pragma once

#include <cstdint>

#include "console/console_context.h"
#include "base/timer_service.h"

namespace orvanta {

inline constexpr int kSyncTimerId = 1004;
inline constexpr int kSyncPeriodMs = 200;
inline constexpr int kFollowTimerId = 1005;
inline constexpr int kFollowPeriodMs = 100;
inline constexpr float kInitialDamping = 10.0f;

enum class SyncState {
    SYNC_NEEDSSYNC = 0,
    SYNC_NEEDSGOTO = 1,
    SYNC_NEEDSBROWSE = 2,
    SYNC_DONE = 3
};

// Brings the other connected units onto the master's frame (the sync sequence, one step per
// SyncTimer tick) and keeps the browsing ones moving with it (the follow pass).
class BrowseSync {
public:
    BrowseSync(ConsoleContext& context, TimerService& pageTimers);

    void Sync();
    void SyncBrowse();
    void StopAll();
    void onTimer(int timerId);

    std::int16_t masterUnit() const { return masterUnit_; }
    // Takes effect from the next operation or tick; an index outside 0..9 is ignored.
    void setMasterUnit(int unit);
    float damping() const { return damping_; }
    void setDamping(float damping) { damping_ = damping; }
    SyncState syncState() const { return syncState_; }
    float syncTarget() const { return syncTarget_; }

private:
    void syncTick();
    void syncStep();
    void stepNeedsSync();
    void stepNeedsGoto();
    void stepNeedsBrowse();
    // Sends Goto unless the unit's goto would take too long; false when that aborted the sync.
    bool gotoIfQuick(int unit);
    void abortSync(int unit, float seconds);
    void followPass();
    // Shows the refusal when the master is not connected.
    bool masterConnected();
    bool isOtherUnit(int unit) const;
    template <typename Visit>
    void forEachOtherUnit(Visit&& visit);

    ConsoleContext& context_;
    TimerService& timers_;
    std::int16_t masterUnit_ = 0;
    float damping_ = kInitialDamping;
    float syncTarget_ = 0.0f;
    SyncState syncState_ = SyncState::SYNC_DONE;
    // The status poll pass after which the run states in the unit table reflect the last
    // commands of the sequence; no step runs on older ones.
    std::uint64_t stepPollMark_ = 0;
    bool inSyncTick_ = false;
    bool inFollowPass_ = false;
};

}  // namespace orvanta

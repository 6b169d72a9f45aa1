#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/task.h"
#include "base/timer_service.h"
#include "console/console_context.h"
#include "console/operations.h"
#include "console/unit_supervisor.h"

namespace orvanta {

inline constexpr int kSyncTimerId = 1004;
inline constexpr int kSyncPeriodMs = 200;
inline constexpr int kFollowTimerId = 1005;
inline constexpr int kFollowPeriodMs = 100;
inline constexpr float kInitialDamping = 10.0f;

enum class SyncState {
    NeedsSync = 0,
    NeedsGoto = 1,
    NeedsBrowse = 2,
    Done = 3,
};

// Brings the other connected units onto the master's frame (the sync sequence, one step per
// SyncTimer tick) and keeps the browsing ones moving with it (the follow pass).
//
// Sync and Sync Browse are presses of one family: the later ends every step of the earlier
// before it starts (a pass waiting on a slow unit or a box, the sync timer with a tick already
// due), so nothing of the earlier goes out behind the newer one's commands. Both drive the units
// allowed by the ticket of their press: a unit stopped since is left alone, and when every unit
// driven was stopped the sync ends.
class BrowseSync {
public:
    BrowseSync(ConsoleContext& context, UnitSupervisor& supervisor, TimerService& pageTimers);

    // Refused ("Master %d is not connected") unless the master's link is up.
    void Sync();
    void SyncBrowse();
    // STOP: a stop like the stop keys; the sync and the following end with everything else.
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
    Task<void> startSync();
    Task<void> runSyncTick();
    Task<void> syncStep();
    Task<void> stepNeedsSync();
    Task<void> stepNeedsGoto();
    Task<void> stepNeedsBrowse();
    // Asks the units their goto times; false when one would take too long or did not come, which
    // aborted the sync.
    Task<bool> gotosQuick(std::vector<int> units);
    void abortSync(const std::string& text);
    Task<void> followPass();
    // True, with the refusal shown, when the master cannot be reached.
    bool refusedWithoutMaster();
    // The connected units other than the master that the press still allows, in index order.
    std::vector<int> otherUnits() const;
    // Every unit the sync drives was stopped: the sync and the following end.
    bool endWhenNothingLeftToDrive();

    ConsoleContext& context_;
    UnitSupervisor& supervisor_;
    TimerService& timers_;
    std::int16_t masterUnit_ = 0;
    float damping_ = kInitialDamping;
    float syncTarget_ = 0.0f;
    SyncState syncState_ = SyncState::Done;
    // The status poll pass after which the run states in the unit table reflect the last
    // commands of the sequence; no step runs on older ones.
    PollMark stepPollMark_{};
    bool inSyncTick_ = false;
    bool inFollowPass_ = false;
    std::optional<OrderTicket> ticket_;
    Operations operations_;
};

}  // namespace orvanta

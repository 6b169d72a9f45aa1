#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/protocol.h"

namespace orvanta {

using protocol::kUnitCount;
namespace run_state = protocol::run_state;

// The run state a unit holds until its first status reply.
inline constexpr std::int16_t kRunStateNotPolled = 1000;

struct UnitSlot {
    std::uint16_t connected = 0;
    std::int16_t runState = kRunStateNotPolled;
    float framePosition = 0.0f;
    // Status polls of this unit begun and finished. Sequences that just commanded the units wait
    // for a poll that began after their commands before trusting run states again.
    std::uint64_t pollsStarted = 0;
    std::uint64_t pollsFinished = 0;
    // The number (pollsStarted when it began) of the last poll whose status the unit answered.
    std::uint64_t lastPollAnswered = 0;
    // Its polls have gone unanswered within the reply bound, poll after poll: for all the
    // console knows it may be moving.
    bool notAnswering = false;
    // Its latest poll went unanswered within the reply bound: what the console shows of it is
    // no longer current.
    bool pollLate = false;
    // Its latest frame reply moved from the one before: the unit moves, whatever its state.
    bool frameMoving = false;
    // When the unit last answered a request of its status poll (its state or its frame) in time,
    // on the context's clock; nothing before its first answer.
    std::optional<std::chrono::steady_clock::time_point> lastPollReplyAt;
    // The operator's name for the unit ("Crane A"), empty while it has none.
    std::string label;
    // Whether the unit takes part in the takes: All motion commands, the step run, Browse All and
    // the sync's followers command only the connected units in the take. Every stop reaches
    // every unit, in the take or not.
    bool inTake = true;
};

// Where every unit's polling stood when a sequence commanded the units; see
// LinkContext::hasFreshPollSince.
using PollMark = std::array<std::uint64_t, kUnitCount>;

struct UnitTable {
    std::array<UnitSlot, kUnitCount> units{};

    bool isConnected(int unit) const { return units[unit].connected == 1; }
    // Connected and in run state 3 or above: moving, waiting for a goto, or never polled.
    bool isBusy(int unit) const {
        return isConnected(unit) && units[unit].runState >= run_state::kGotoReady;
    }
    bool anyConnected() const;
    // The connected units in the take, in index order.
    std::vector<int> unitsInTake() const;
    // The polls that will report on commands sent now.
    PollMark pollMarkNow() const;
};

// How a list of units is written.
struct UnitListForm {
    // Each unit with its operator's name from this table, when it has one.
    const UnitTable* names = nullptr;
    // In order, once each, runs of three or more joined by a dash, and without "Tarlo ": the
    // machine-state bar's short form.
    bool ranges = false;
};
// Units (indices) as the operator's texts list them: "Tarlo 1, 3, 10"; with names "Tarlo 3
// Crane A, 5, 7 Dolly"; in ranges "1-3, 5, 7-10". No unit gives "".
std::string UnitListText(std::vector<int> units, UnitListForm form = {});

// "Tarlo 3 Crane A": the unit (index) as texts about it name it, with its name when it has one;
// "Tarlo 3" without.
std::string UnitLabelText(const UnitTable& table, int unit);
// "3 Crane A", or "3": the unit's number with its name.
std::string UnitNumberAndLabel(const UnitTable& table, int unit);
// "Unit 3 Crane A - rig-c": a box about the unit, reached at `host` (none when empty).
std::string UnitBoxTitle(const UnitTable& table, int unit, const std::string& host);

// The text the status button shows for a run state.
std::string RunStateText(std::int16_t runState);

// What a unit is doing at a glance: idle, ready for a goto or a shoot, moving or busy, or in
// trouble (its link lost or its status refused).
enum class UnitLook { Idle, Ready, Moving, Fault };
UnitLook RunStateLook(std::int16_t runState);
// What the unit's polls show it doing: a frame that moves is motion in any state, and a unit in
// browse mode whose frame stands still is ready, not moving.
UnitLook PolledLook(const UnitSlot& slot);

}  // namespace orvanta

#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "protocol/protocol.h"
#include "unitlink/socket_layer.h"

namespace orvanta {

using protocol::kUnitCount;
namespace run_state = protocol::run_state;

// The run state a unit holds until its first status reply.
inline constexpr std::int16_t kRunStateNotPolled = 1000;

struct UnitSlot {
    SocketHandle socket = kNoSocket;
    std::uint16_t connected = 0;
    std::int16_t runState = kRunStateNotPolled;
    float framePosition = 0.0f;
};

struct UnitTable {
    std::array<UnitSlot, kUnitCount> units{};
    // Status poll passes begun and finished since start-up. Sequences that just commanded the
    // units wait for a pass that began after their commands before trusting run states again.
    std::uint64_t pollPassesStarted = 0;
    std::uint64_t pollPassesFinished = 0;

    bool isConnected(int unit) const { return units[unit].connected == 1; }
    // Connected and in run state 3 or above: moving, waiting for a goto, or never polled.
    bool isBusy(int unit) const {
        return isConnected(unit) && units[unit].runState >= run_state::kGotoReady;
    }
    bool anyConnected() const;
    // The poll pass that will report on commands sent now; see hasFreshPollSince().
    std::uint64_t pollMarkNow() const { return pollPassesStarted; }
    // True once a whole poll pass has run that began after pollMarkNow() returned `mark`.
    bool hasFreshPollSince(std::uint64_t mark) const { return pollPassesFinished > mark; }
};

// The text the status button shows for a run state.
std::string RunStateText(std::int16_t runState);

// What a unit is doing at a glance: idle, ready for a goto or a shoot, moving or busy, or in
// trouble (its link lost or its status refused).
enum class UnitLook { Idle, Ready, Moving, Fault };
UnitLook RunStateLook(std::int16_t runState);

}  // namespace orvanta

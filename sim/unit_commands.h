#pragma once

#include <cstdint>
#include <string_view>

namespace orvanta::sim {

// The commands a simulated unit understands.
enum class UnitCommand {
    GetVersion,
    Stop,
    Shoot,
    ForwardRun,
    BackwardRun,
    Goto,
    BrowseMode,
    Expose,
    GotoFrame,
    GetGotoTime,
    GetStatus,
    GetFrame,
    GetMoveStart,
    GetMoveEnd,
    SetSpeed,
    BrowseSpeed,
};

struct UnitCommandInfo {
    std::uint16_t major;
    std::uint16_t minor;
    UnitCommand command;
    std::string_view name;
};

// The command at (major, minor), or nullptr when the unit has none there.
const UnitCommandInfo* FindUnitCommand(std::uint16_t major, std::uint16_t minor);
// Whether any command of the unit lives in the group `major`.
bool IsKnownMajor(std::uint16_t major);
// The command's name, or "Unknown".
std::string_view UnitCommandName(std::uint16_t major, std::uint16_t minor);

}  // namespace orvanta::sim

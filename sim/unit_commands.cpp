#include "sim/unit_commands.h"

#include <algorithm>
#include <array>

namespace orvanta::sim {

namespace {

using enum UnitCommand;

constexpr std::array<UnitCommandInfo, 16> kUnitCommands{{
    {0, 0, GetVersion, "GetVersion"},
    {1, 0, Stop, "Stop"},
    {1, 1, Shoot, "Shoot"},
    {1, 2, ForwardRun, "ForwardRun"},
    {1, 3, BackwardRun, "BackwardRun"},
    {1, 5, Goto, "Goto"},
    {1, 6, BrowseMode, "BrowseMode"},
    {1, 9, Expose, "Expose"},
    {2, 0, GotoFrame, "GotoFrame"},
    {2, 10, GetGotoTime, "GetGotoTime"},
    {3, 1, GetStatus, "GetStatus"},
    {3, 6, GetFrame, "GetFrame"},
    {5, 12, GetMoveStart, "GetMoveStart"},
    {5, 13, GetMoveEnd, "GetMoveEnd"},
    {6, 5, SetSpeed, "SetSpeed"},
    {6, 6, BrowseSpeed, "BrowseSpeed"},
}};

}  // namespace

const UnitCommandInfo* FindUnitCommand(std::uint16_t major, std::uint16_t minor) {
    const auto* found = std::find_if(
        kUnitCommands.begin(), kUnitCommands.end(),
        [&](const UnitCommandInfo& info) { return info.major == major && info.minor == minor; });
    return found == kUnitCommands.end() ? nullptr : found;
}

bool IsKnownMajor(std::uint16_t major) {
    return std::any_of(kUnitCommands.begin(), kUnitCommands.end(),
                       [&](const UnitCommandInfo& info) { return info.major == major; });
}

std::string_view UnitCommandName(std::uint16_t major, std::uint16_t minor) {
    const UnitCommandInfo* info = FindUnitCommand(major, minor);
    return info == nullptr ? std::string_view("Unknown") : info->name;
}

}  // namespace orvanta::sim

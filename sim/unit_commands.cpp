/*
 * Answers what a command's major and minor numbers mean to a simulated unit from one constant
 * table, which all three lookups search, so a new command needs only its enumerator and a row
 * here.
 */
#include "sim/unit_commands.h"

#include <algorithm>
#include <array>

#include "protocol/protocol.h"

namespace orvanta::sim {

namespace {

using enum UnitCommand;
namespace command_code = protocol::command_code;

constexpr UnitCommandInfo Row(protocol::CommandCode code, UnitCommand command) {
    return {code.major, code.minor, command, protocol::CommandName(code)};
}

// The size is written out: a row too many fails to compile, but one too few would leave a zeroed
// entry that matches command (0,0).
constexpr std::array<UnitCommandInfo, 16> kUnitCommands{{
    Row(command_code::kGetVersion, GetVersion),
    Row(command_code::kStop, Stop),
    Row(command_code::kShoot, Shoot),
    Row(command_code::kForwardRun, ForwardRun),
    Row(command_code::kBackwardRun, BackwardRun),
    Row(command_code::kGoto, Goto),
    Row(command_code::kBrowseMode, BrowseMode),
    Row(command_code::kExpose, Expose),
    Row(command_code::kGotoFrame, GotoFrame),
    Row(command_code::kGetGotoTime, GetGotoTime),
    Row(command_code::kGetStatus, GetStatus),
    Row(command_code::kGetFrame, GetFrame),
    Row(command_code::kGetMoveStart, GetMoveStart),
    Row(command_code::kGetMoveEnd, GetMoveEnd),
    Row(command_code::kSetSpeed, SetSpeed),
    Row(command_code::kBrowseSpeed, BrowseSpeed),
}};

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and is not the
// caller's to free.
const UnitCommandInfo* FindUnitCommand(std::uint16_t major, std::uint16_t minor) {
    const auto* found = std::find_if(
        kUnitCommands.begin(), kUnitCommands.end(),
        [&](const UnitCommandInfo& info) { return info.major == major && info.minor == minor; });
    return found == kUnitCommands.end() ? nullptr : found;
}

// Tells a wrong minor number in an existing group from a group that does not exist.
bool IsKnownMajor(std::uint16_t major) {
    return std::any_of(kUnitCommands.begin(), kUnitCommands.end(),
                       [&](const UnitCommandInfo& info) { return info.major == major; });
}

std::string_view UnitCommandName(std::uint16_t major, std::uint16_t minor) {
    const UnitCommandInfo* info = FindUnitCommand(major, minor);
    return info == nullptr ? std::string_view("Unknown") : info->name;
}

}  // namespace orvanta::sim

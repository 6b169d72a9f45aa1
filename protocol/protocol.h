#pragma once

#include <cstdint>
#include <string_view>

// The words the console and the units share: every command's (major, minor), the error codes,
// the run states, the port and the unit count. The console, the simulator and the tests take
// them from here, so each number is written once.
namespace orvanta::protocol {

// A unit's command server listens here unless told otherwise.
inline constexpr std::uint16_t kDefaultPort = 53025;
// The console drives at most this many units, index 0..9, shown to the operator as 1..10.
inline constexpr int kUnitCount = 10;
// The oldest unit server version the console works with.
inline constexpr float kMinimumServerVersion = 1.07f;

struct CommandCode {
    std::uint16_t major;
    std::uint16_t minor;

    constexpr bool operator==(const CommandCode&) const = default;
};

namespace command_code {
inline constexpr CommandCode kGetVersion{0, 0};
inline constexpr CommandCode kStop{1, 0};
inline constexpr CommandCode kShoot{1, 1};
inline constexpr CommandCode kForwardRun{1, 2};
inline constexpr CommandCode kBackwardRun{1, 3};
inline constexpr CommandCode kGoto{1, 5};
inline constexpr CommandCode kBrowseMode{1, 6};
inline constexpr CommandCode kExpose{1, 9};
inline constexpr CommandCode kGotoFrame{2, 0};
inline constexpr CommandCode kGetGotoTime{2, 10};
inline constexpr CommandCode kGetStatus{3, 1};
inline constexpr CommandCode kGetFrame{3, 6};
inline constexpr CommandCode kGetMoveStart{5, 12};
inline constexpr CommandCode kGetMoveEnd{5, 13};
inline constexpr CommandCode kSetSpeed{6, 5};
inline constexpr CommandCode kBrowseSpeed{6, 6};
}  // namespace command_code

// Every command with its name, in catalogue order.
struct NamedCommand {
    CommandCode code;
    std::string_view name;
};
inline constexpr NamedCommand kCommands[] = {
    {command_code::kGetVersion, "GetVersion"},
    {command_code::kStop, "Stop"},
    {command_code::kShoot, "Shoot"},
    {command_code::kForwardRun, "ForwardRun"},
    {command_code::kBackwardRun, "BackwardRun"},
    {command_code::kGoto, "Goto"},
    {command_code::kBrowseMode, "BrowseMode"},
    {command_code::kExpose, "Expose"},
    {command_code::kGotoFrame, "GotoFrame"},
    {command_code::kGetGotoTime, "GetGotoTime"},
    {command_code::kGetStatus, "GetStatus"},
    {command_code::kGetFrame, "GetFrame"},
    {command_code::kGetMoveStart, "GetMoveStart"},
    {command_code::kGetMoveEnd, "GetMoveEnd"},
    {command_code::kSetSpeed, "SetSpeed"},
    {command_code::kBrowseSpeed, "BrowseSpeed"},
};

// The name of a command, or nothing when no command has that (major, minor).
constexpr std::string_view CommandName(CommandCode code) {
    for (const NamedCommand& command : kCommands) {
        if (command.code == code) {
            return command.name;
        }
    }
    return {};
}

// The flag byte: queries pass 0 (their reply values are copied back), every other command 1.
inline constexpr std::uint8_t kQueryFlag = 0;
inline constexpr std::uint8_t kActionFlag = 1;

// The param of a BrowseSpeed addressed to every unit (-1 in the 16-bit field).
inline constexpr std::uint16_t kAllUnitsParam = 0xFFFF;

// The reply's `error` field. 1..9 come from the unit; 13 and 17 are written by the console
// itself into a reply it could not get or never asked for.
namespace error_code {
inline constexpr std::int16_t kNone = 0;
inline constexpr std::int16_t kBadMajor = 1;
inline constexpr std::int16_t kBadMinor = 2;
inline constexpr std::int16_t kIllegalRunState = 3;
inline constexpr std::int16_t kEndOfData = 4;
inline constexpr std::int16_t kNoTargetTracking = 5;
inline constexpr std::int16_t kNotDone = 6;
inline constexpr std::int16_t kNotDoneToo = 9;
inline constexpr std::int16_t kConnectionBroken = 13;
inline constexpr std::int16_t kIllegalDestination = 17;
}  // namespace error_code

// The unit's run state, carried in the param of the GetStatus reply (signed).
namespace run_state {
inline constexpr std::int16_t kHhbFirst = 0;
inline constexpr std::int16_t kHhbLast = 2;
inline constexpr std::int16_t kGotoReady = 3;
inline constexpr std::int16_t kShootReady = 4;
inline constexpr std::int16_t kGoingTo = 5;
inline constexpr std::int16_t kPrerolling = 6;
inline constexpr std::int16_t kRunning = 7;
inline constexpr std::int16_t kStopping = 8;
inline constexpr std::int16_t kStoppingToo = 9;
inline constexpr std::int16_t kBrowsing = 40;
inline constexpr std::int16_t kExposing = 46;
}  // namespace run_state

}  // namespace orvanta::protocol

#pragma once

#include <cstdint>

#include "console/console_context.h"
#include "unitlink/command_frame.h"

// Every command the console sends, one call per (major, minor). Queries pass count 1, no
// values and flag 0 and leave their answer in value 0 of the returned reply; action
// commands pass flag 1 and their replies are the callers' to read or ignore.
namespace orvanta::command {

// The param of a BrowseSpeed addressed to every unit (-1 in the 16-bit field).
inline constexpr std::uint16_t kAllUnitsParam = 0xFFFF;

CommandFrame GetVersion(ConsoleContext& context, int unit);              // (0,0)
CommandFrame Stop(ConsoleContext& context, int unit);                    // (1,0)
CommandFrame Shoot(ConsoleContext& context, int unit);                   // (1,1)
CommandFrame ForwardRun(ConsoleContext& context, int unit);              // (1,2)
CommandFrame BackwardRun(ConsoleContext& context, int unit);             // (1,3)
CommandFrame Goto(ConsoleContext& context, int unit);                    // (1,5)
CommandFrame BrowseMode(ConsoleContext& context, int unit);              // (1,6)
CommandFrame Expose(ConsoleContext& context, int unit);                  // (1,9)
CommandFrame GotoFrame(ConsoleContext& context, int unit, float frame);  // (2,0)
CommandFrame GetGotoTime(ConsoleContext& context, int unit);             // (2,10)
CommandFrame GetStatus(ConsoleContext& context, int unit);     // (3,1): run state in param
CommandFrame GetFrame(ConsoleContext& context, int unit);      // (3,6)
CommandFrame GetMoveStart(ConsoleContext& context, int unit);  // (5,12)
CommandFrame GetMoveEnd(ConsoleContext& context, int unit);    // (5,13)
CommandFrame SetSpeed(ConsoleContext& context, int unit, float fraction);  // (6,5)
CommandFrame BrowseSpeed(ConsoleContext& context, int unit, std::uint16_t param,
                         float speed);  // (6,6)

// Runs `send` for each connected unit in index order, whatever the replies say.
template <typename Send>
void ForEachConnectedUnit(ConsoleContext& context, Send&& send) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (context.unitTable.isConnected(unit)) {
            send(unit);
        }
    }
}

}  // namespace orvanta::command

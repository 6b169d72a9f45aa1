#pragma once

#include <cstdint>

#include "unitlink/link_context.h"
#include "protocol/command_frame.h"

// Every command the console sends, one call per (major, minor). Queries pass count 1, no
// values and flag 0 and leave their answer in value 0 of the returned reply; action
// commands pass flag 1 and their replies are the callers' to read or ignore.
namespace orvanta::command {

CommandFrame GetVersion(LinkContext& context, int unit);              // (0,0)
CommandFrame Stop(LinkContext& context, int unit);                    // (1,0)
CommandFrame Shoot(LinkContext& context, int unit);                   // (1,1)
CommandFrame ForwardRun(LinkContext& context, int unit);              // (1,2)
CommandFrame BackwardRun(LinkContext& context, int unit);             // (1,3)
CommandFrame Goto(LinkContext& context, int unit);                    // (1,5)
CommandFrame BrowseMode(LinkContext& context, int unit);              // (1,6)
CommandFrame Expose(LinkContext& context, int unit);                  // (1,9)
CommandFrame GotoFrame(LinkContext& context, int unit, float frame);  // (2,0)
CommandFrame GetGotoTime(LinkContext& context, int unit);             // (2,10)
CommandFrame GetStatus(LinkContext& context, int unit);     // (3,1): run state in param
CommandFrame GetFrame(LinkContext& context, int unit);      // (3,6)
CommandFrame GetMoveStart(LinkContext& context, int unit);  // (5,12)
CommandFrame GetMoveEnd(LinkContext& context, int unit);    // (5,13)
CommandFrame SetSpeed(LinkContext& context, int unit, float fraction);  // (6,5)
CommandFrame BrowseSpeed(LinkContext& context, int unit, std::uint16_t param,
                         float speed);  // (6,6)

// Runs `send` for each connected unit in index order, whatever the replies say.
template <typename Send>
void ForEachConnectedUnit(LinkContext& context, Send&& send) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (context.unitTable.isConnected(unit)) {
            send(unit);
        }
    }
}

}  // namespace orvanta::command

#pragma once

#include <cstdint>

#include "base/task.h"
#include "protocol/command_frame.h"
#include "unitlink/api_exchange.h"
#include "unitlink/link_context.h"

// Every command the console sends, one call per (major, minor). Queries pass count 1, no
// values and flag 0 and leave their answer in value 0 of the returned reply; action
// commands pass flag 1 and their replies are the callers' to read or ignore.
namespace orvanta::command {

Task<CommandFrame> GetVersion(LinkContext& context, int unit);  // (0,0)
// GetVersion whose error reply raises no box: for a reconnection in the background.
Task<CommandFrame> GetVersionUnreported(LinkContext& context, int unit);
Task<CommandFrame> Stop(LinkContext& context, int unit);                    // (1,0)
Task<CommandFrame> Shoot(LinkContext& context, int unit);                   // (1,1)
Task<CommandFrame> ForwardRun(LinkContext& context, int unit);              // (1,2)
Task<CommandFrame> BackwardRun(LinkContext& context, int unit);             // (1,3)
Task<CommandFrame> Goto(LinkContext& context, int unit);                    // (1,5)
Task<CommandFrame> BrowseMode(LinkContext& context, int unit);              // (1,6)
Task<CommandFrame> Expose(LinkContext& context, int unit);                  // (1,9)
Task<CommandFrame> GotoFrame(LinkContext& context, int unit, float frame);  // (2,0)
Task<CommandFrame> GetGotoTime(LinkContext& context, int unit);             // (2,10)
Task<CommandFrame> GetStatus(LinkContext& context, int unit);     // (3,1): run state in param
Task<CommandFrame> GetFrame(LinkContext& context, int unit);      // (3,6)
Task<CommandFrame> GetMoveStart(LinkContext& context, int unit);  // (5,12)
Task<CommandFrame> GetMoveEnd(LinkContext& context, int unit);    // (5,13)
Task<CommandFrame> SetSpeed(LinkContext& context, int unit, float fraction);  // (6,5)
Task<CommandFrame> BrowseSpeed(LinkContext& context, int unit, std::uint16_t param,
                               float speed);  // (6,6)

// Writes Stop to the unit at once, whatever else it is waiting for; the reply is awaited with
// AwaitReply.
PendingExchange SendStopNow(LinkContext& context, int unit);

}  // namespace orvanta::command

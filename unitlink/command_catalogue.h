#pragma once

#include <cstdint>

#include "base/task.h"
#include "protocol/protocol.h"
#include "unitlink/api_exchange.h"
#include "unitlink/link_context.h"

// Every command the console sends, one request per (major, minor). Queries pass count 1, no
// values and flag 0 and leave their answer in value 0 of the reply; action commands pass flag 1
// and their replies are the callers' to read or ignore.
namespace orvanta::command {

// One command as the console writes it, for any unit.
struct Request {
    protocol::CommandCode code;
    std::uint16_t param = 0;
    std::uint16_t count = 0;
    std::uint8_t flag = protocol::kActionFlag;
    // Value 0 of the request, for the commands that carry one.
    float value = 0.0f;
    bool carriesValue = false;
};

Request GetVersion();                                   // (0,0)
Request Stop();                                         // (1,0)
Request Shoot();                                        // (1,1)
Request ForwardRun();                                   // (1,2)
Request BackwardRun();                                  // (1,3)
Request Goto();                                         // (1,5)
Request BrowseMode();                                   // (1,6)
Request Expose();                                       // (1,9)
Request GotoFrame(float frame);                         // (2,0)
Request GetGotoTime();                                  // (2,10)
Request GetStatus();                                    // (3,1): the run state in param
Request GetFrame();                                     // (3,6)
Request GetMoveStart();                                 // (5,12)
Request GetMoveEnd();                                   // (5,13)
Request SetSpeed(float fraction);                       // (6,5)
Request BrowseSpeed(std::uint16_t param, float speed);  // (6,6)

// Whether a command tells a unit to do something (run, go, shoot, browse, expose, change speed):
// after a stop, nothing of this kind goes to the unit until the operator commands it again.
bool IsOrder(protocol::CommandCode code);
// Whether a command can set a unit moving.
bool StartsMotion(const Request& request);

// Sends `request` to `unit` and awaits what becomes of it (see ApiExchange).
Task<UnitReply> Send(LinkContext& context, int unit, Request request);
// The same, but an error reply raises no box: for callers that tell the operator themselves.
Task<UnitReply> SendUnreported(LinkContext& context, int unit, Request request);
// Writes `request` to `unit` now; the reply is awaited with AwaitReply. `wait` bounds it.
PendingExchange Write(LinkContext& context, int unit, const Request& request,
                      ReplyWait wait = ReplyWait::Bounded);

}  // namespace orvanta::command

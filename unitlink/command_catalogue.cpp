#include "unitlink/command_catalogue.h"

#include <span>

#include "unitlink/api_exchange.h"

namespace orvanta::command {

namespace {

namespace command_code = protocol::command_code;

using protocol::kActionFlag;
using protocol::kQueryFlag;

std::uint16_t UnitIndex(int unit) {
    return static_cast<std::uint16_t>(unit);
}

Task<CommandFrame> Query(LinkContext& context, int unit, protocol::CommandCode code) {
    return ApiExchange(context, UnitIndex(unit), code.major, code.minor, 0, {}, 1, kQueryFlag);
}

Task<CommandFrame> Action(LinkContext& context, int unit, protocol::CommandCode code) {
    return ApiExchange(context, UnitIndex(unit), code.major, code.minor, 0, {}, 0, kActionFlag);
}

// A coroutine, so that the value lives in its frame for as long as the exchange runs.
Task<CommandFrame> ActionWithValue(LinkContext& context, int unit, protocol::CommandCode code,
                                   std::uint16_t param, float value) {
    float values[1] = {value};
    co_return co_await ApiExchange(context, UnitIndex(unit), code.major, code.minor, param, values,
                                   1, kActionFlag);
}

}  // namespace

Task<CommandFrame> GetVersion(LinkContext& context, int unit) {
    return Query(context, unit, command_code::kGetVersion);
}
Task<CommandFrame> GetVersionUnreported(LinkContext& context, int unit) {
    const protocol::CommandCode version = command_code::kGetVersion;
    PendingExchange pending =
        SendRequest(context, UnitIndex(unit), version.major, version.minor, 0, {}, 1, kQueryFlag);
    pending.reported = false;
    return AwaitReply(context, std::move(pending));
}
Task<CommandFrame> Stop(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kStop);
}
PendingExchange SendStopNow(LinkContext& context, int unit) {
    const protocol::CommandCode stop = command_code::kStop;
    return SendRequest(context, UnitIndex(unit), stop.major, stop.minor, 0, {}, 0, kActionFlag);
}
Task<CommandFrame> Shoot(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kShoot);
}
Task<CommandFrame> ForwardRun(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kForwardRun);
}
Task<CommandFrame> BackwardRun(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kBackwardRun);
}
Task<CommandFrame> Goto(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kGoto);
}
Task<CommandFrame> BrowseMode(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kBrowseMode);
}
Task<CommandFrame> Expose(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kExpose);
}

Task<CommandFrame> GotoFrame(LinkContext& context, int unit, float frame) {
    return ActionWithValue(context, unit, command_code::kGotoFrame, 0, frame);
}

Task<CommandFrame> GetGotoTime(LinkContext& context, int unit) {
    return Query(context, unit, command_code::kGetGotoTime);
}
Task<CommandFrame> GetStatus(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kGetStatus);
}
Task<CommandFrame> GetFrame(LinkContext& context, int unit) {
    return Query(context, unit, command_code::kGetFrame);
}
Task<CommandFrame> GetMoveStart(LinkContext& context, int unit) {
    return Query(context, unit, command_code::kGetMoveStart);
}
Task<CommandFrame> GetMoveEnd(LinkContext& context, int unit) {
    return Query(context, unit, command_code::kGetMoveEnd);
}

Task<CommandFrame> SetSpeed(LinkContext& context, int unit, float fraction) {
    return ActionWithValue(context, unit, command_code::kSetSpeed, 0, fraction);
}

Task<CommandFrame> BrowseSpeed(LinkContext& context, int unit, std::uint16_t param, float speed) {
    return ActionWithValue(context, unit, command_code::kBrowseSpeed, param, speed);
}

}  // namespace orvanta::command

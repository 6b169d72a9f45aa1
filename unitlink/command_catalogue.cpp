#include "unitlink/command_catalogue.h"

#include <span>

#include "unitlink/api_exchange.h"

namespace orvanta::command {

namespace {

namespace command_code = protocol::command_code;

constexpr std::uint8_t kQueryFlag = 0;
constexpr std::uint8_t kActionFlag = 1;

std::uint16_t UnitIndex(int unit) {
    return static_cast<std::uint16_t>(unit);
}

CommandFrame Query(LinkContext& context, int unit, protocol::CommandCode code) {
    return ApiExchange(context, UnitIndex(unit), code.major, code.minor, 0, {}, 1, kQueryFlag);
}

CommandFrame Action(LinkContext& context, int unit, protocol::CommandCode code) {
    return ApiExchange(context, UnitIndex(unit), code.major, code.minor, 0, {}, 0, kActionFlag);
}

CommandFrame ActionWithValue(LinkContext& context, int unit, protocol::CommandCode code,
                             std::uint16_t param, float value) {
    float values[1] = {value};
    return ApiExchange(context, UnitIndex(unit), code.major, code.minor, param, values, 1,
                       kActionFlag);
}

}  // namespace

CommandFrame GetVersion(LinkContext& context, int unit) {
    return Query(context, unit, command_code::kGetVersion);
}
CommandFrame Stop(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kStop);
}
CommandFrame Shoot(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kShoot);
}
CommandFrame ForwardRun(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kForwardRun);
}
CommandFrame BackwardRun(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kBackwardRun);
}
CommandFrame Goto(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kGoto);
}
CommandFrame BrowseMode(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kBrowseMode);
}
CommandFrame Expose(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kExpose);
}

CommandFrame GotoFrame(LinkContext& context, int unit, float frame) {
    return ActionWithValue(context, unit, command_code::kGotoFrame, 0, frame);
}

CommandFrame GetGotoTime(LinkContext& context, int unit) {
    return Query(context, unit, command_code::kGetGotoTime);
}
CommandFrame GetStatus(LinkContext& context, int unit) {
    return Action(context, unit, command_code::kGetStatus);
}
CommandFrame GetFrame(LinkContext& context, int unit) {
    return Query(context, unit, command_code::kGetFrame);
}
CommandFrame GetMoveStart(LinkContext& context, int unit) {
    return Query(context, unit, command_code::kGetMoveStart);
}
CommandFrame GetMoveEnd(LinkContext& context, int unit) {
    return Query(context, unit, command_code::kGetMoveEnd);
}

CommandFrame SetSpeed(LinkContext& context, int unit, float fraction) {
    return ActionWithValue(context, unit, command_code::kSetSpeed, 0, fraction);
}

CommandFrame BrowseSpeed(LinkContext& context, int unit, std::uint16_t param, float speed) {
    return ActionWithValue(context, unit, command_code::kBrowseSpeed, param, speed);
}

}  // namespace orvanta::command

#include "unitlink/command_catalogue.h"

#include <span>

#include "unitlink/api_exchange.h"

namespace orvanta::command {

namespace {

constexpr std::uint8_t kQueryFlag = 0;
constexpr std::uint8_t kActionFlag = 1;

std::uint16_t UnitIndex(int unit) {
    return static_cast<std::uint16_t>(unit);
}

CommandFrame Query(ConsoleContext& context, int unit, std::uint16_t major, std::uint16_t minor) {
    return ApiExchange(context, UnitIndex(unit), major, minor, 0, {}, 1, kQueryFlag);
}

CommandFrame Action(ConsoleContext& context, int unit, std::uint16_t major, std::uint16_t minor) {
    return ApiExchange(context, UnitIndex(unit), major, minor, 0, {}, 0, kActionFlag);
}

CommandFrame ActionWithValue(ConsoleContext& context, int unit, std::uint16_t major,
                             std::uint16_t minor, std::uint16_t param, float value) {
    float values[1] = {value};
    return ApiExchange(context, UnitIndex(unit), major, minor, param, values, 1, kActionFlag);
}

}  // namespace

CommandFrame GetVersion(ConsoleContext& context, int unit) {
    return Query(context, unit, 0, 0);
}
CommandFrame Stop(ConsoleContext& context, int unit) {
    return Action(context, unit, 1, 0);
}
CommandFrame Shoot(ConsoleContext& context, int unit) {
    return Action(context, unit, 1, 1);
}
CommandFrame ForwardRun(ConsoleContext& context, int unit) {
    return Action(context, unit, 1, 2);
}
CommandFrame BackwardRun(ConsoleContext& context, int unit) {
    return Action(context, unit, 1, 3);
}
CommandFrame Goto(ConsoleContext& context, int unit) {
    return Action(context, unit, 1, 5);
}
CommandFrame BrowseMode(ConsoleContext& context, int unit) {
    return Action(context, unit, 1, 6);
}
CommandFrame Expose(ConsoleContext& context, int unit) {
    return Action(context, unit, 1, 9);
}

CommandFrame GotoFrame(ConsoleContext& context, int unit, float frame) {
    return ActionWithValue(context, unit, 2, 0, 0, frame);
}

CommandFrame GetGotoTime(ConsoleContext& context, int unit) {
    return Query(context, unit, 2, 10);
}
CommandFrame GetStatus(ConsoleContext& context, int unit) {
    return Action(context, unit, 3, 1);
}
CommandFrame GetFrame(ConsoleContext& context, int unit) {
    return Query(context, unit, 3, 6);
}
CommandFrame GetMoveStart(ConsoleContext& context, int unit) {
    return Query(context, unit, 5, 12);
}
CommandFrame GetMoveEnd(ConsoleContext& context, int unit) {
    return Query(context, unit, 5, 13);
}

CommandFrame SetSpeed(ConsoleContext& context, int unit, float fraction) {
    return ActionWithValue(context, unit, 6, 5, 0, fraction);
}

CommandFrame BrowseSpeed(ConsoleContext& context, int unit, std::uint16_t param, float speed) {
    return ActionWithValue(context, unit, 6, 6, param, speed);
}

}  // namespace orvanta::command

/*
 * Describes each command as a plain Request value and carries it to a unit through the two halves
 * of an exchange. A builder fixes the code, count and flag, Write turns the request into a
 * PendingExchange, and Send or SendUnreported passes that on to AwaitReply. IsOrder and
 * StartsMotion classify commands without sending anything.
 */
#include "unitlink/command_catalogue.h"

#include <algorithm>
#include <iterator>
#include <span>

namespace orvanta::command {

namespace {

namespace command_code = protocol::command_code;

Request Query(protocol::CommandCode code) {
    return Request{code, 0, 1, protocol::kQueryFlag};
}

Request Action(protocol::CommandCode code) {
    return Request{code, 0, 0, protocol::kActionFlag};
}

// The final `true` sets carriesValue; without it Write would supply an empty span and the value
// would never reach the frame. GotoFrame(120) goes out with count 1 and 120 in value 0.
Request ActionWithValue(protocol::CommandCode code, std::uint16_t param, float value) {
    return Request{code, param, 1, protocol::kActionFlag, value, true};
}

}  // namespace

Request GetVersion() {
    return Query(command_code::kGetVersion);
}
Request Stop() {
    return Action(command_code::kStop);
}
Request Shoot() {
    return Action(command_code::kShoot);
}
Request ForwardRun() {
    return Action(command_code::kForwardRun);
}
Request BackwardRun() {
    return Action(command_code::kBackwardRun);
}
Request Goto() {
    return Action(command_code::kGoto);
}
Request BrowseMode() {
    return Action(command_code::kBrowseMode);
}
Request Expose() {
    return Action(command_code::kExpose);
}
Request GotoFrame(float frame) {
    return ActionWithValue(command_code::kGotoFrame, 0, frame);
}
Request GetGotoTime() {
    return Query(command_code::kGetGotoTime);
}
// The status request carries no value; its answer comes in the reply's param.
Request GetStatus() {
    return Action(command_code::kGetStatus);
}
Request GetFrame() {
    return Query(command_code::kGetFrame);
}
Request GetMoveStart() {
    return Query(command_code::kGetMoveStart);
}
Request GetMoveEnd() {
    return Query(command_code::kGetMoveEnd);
}
Request SetSpeed(float fraction) {
    return ActionWithValue(command_code::kSetSpeed, 0, fraction);
}
Request BrowseSpeed(std::uint16_t param, float speed) {
    return ActionWithValue(command_code::kBrowseSpeed, param, speed);
}

// Compares codes only, so BrowseSpeed at speed 0 is still an order. Stop and the Get requests give
// false, as does a new command until it is listed here.
bool IsOrder(protocol::CommandCode code) {
    constexpr protocol::CommandCode kOrders[] = {
        command_code::kShoot,     command_code::kForwardRun, command_code::kBackwardRun,
        command_code::kGoto,      command_code::kBrowseMode, command_code::kExpose,
        command_code::kGotoFrame, command_code::kSetSpeed,   command_code::kBrowseSpeed};
    return std::any_of(std::begin(kOrders), std::end(kOrders),
                       [code](protocol::CommandCode order) { return order == code; });
}

// Needs the whole request because BrowseSpeed depends on its value: -0.5 starts motion, 0 does
// not.
bool StartsMotion(const Request& request) {
    const protocol::CommandCode code = request.code;
    if (code == command_code::kBrowseSpeed) {
        return request.value != 0.0f;
    }
    return code == command_code::kForwardRun || code == command_code::kBackwardRun ||
           code == command_code::kGoto || code == command_code::kShoot;
}

PendingExchange Write(LinkContext& context, int unit, const Request& request, ReplyWait wait) {
    float values[1] = {request.value};
    const std::span<float> supplied =
        request.carriesValue ? std::span<float>(values) : std::span<float>();
    PendingExchange pending =
        SendRequest(context, static_cast<std::uint16_t>(unit), request.code.major,
                    request.code.minor, request.param, supplied, request.count, request.flag, wait);
    // The value went into the request frame; a query's answer is read from the reply itself.
    pending.values = {};
    // The span may point into this function's local array, which ends with the return, so it must
    // not leave with the exchange.
    return pending;
}

// Not a coroutine: Write runs during the call itself, before the returned task is awaited.
Task<UnitReply> Send(LinkContext& context, int unit, Request request) {
    return AwaitReply(context, Write(context, unit, request));
}

// Clearing `reported` skips ReportReply altogether, so a status reply's text is not shown either.
Task<UnitReply> SendUnreported(LinkContext& context, int unit, Request request) {
    PendingExchange pending = Write(context, unit, request);
    pending.reported = false;
    return AwaitReply(context, std::move(pending));
}

}  // namespace orvanta::command

/*
 * Carries a command to a unit and its answer back in two halves: SendRequest fills the context's
 * shared request frame and hands its encoded bytes to the link, and AwaitReply waits on the
 * completion kept in the PendingExchange. What the link reports then becomes a UnitReply: a
 * failure is traced, while an accepted frame is shown to the operator where needed and, for flag
 * 0, copied into the caller's values. TellLateReply stands apart from this path and logs refusals
 * that arrive after the wait has ended.
 */
#include "unitlink/api_exchange.h"

#include <algorithm>

#include "base/text_helpers.h"

namespace orvanta {

namespace {

UnitReply ConnectionBroken(LinkContext& context, const PendingExchange& pending,
                           LinkReply::Outcome outcome) {
    TracePrintf(context.reporter, "Connection broken socket %d Error\n", pending.socketHandle);
    // Only a timeout counts as Late, which reached() treats as delivered; each other failure is
    // LinkDown. The frame stays zeroed.
    return UnitReply{outcome == LinkReply::Outcome::TimedOut ? UnitReply::Outcome::Late
                                                             : UnitReply::Outcome::LinkDown,
                     {}};
}

std::string BoxTitle(const LinkContext& context, std::uint16_t unit) {
    return UnitBoxTitle(context.unitTable, unit, context.link(unit).hostLabel());
}

// An error reply raises its box unless the caller tells the operator itself; a status reply
// always shows the run state on the status line. The box is one per unit and command: the same
// refusal again replaces it. Nothing waits for it.
void ReportReply(LinkContext& context, const PendingExchange& pending, const CommandFrame& reply) {
    const std::uint16_t unit = pending.unit;
    if (reply.error != 0) {
        if (!pending.reported) {
            return;
        }
        BoxMessage box(UnitErrorText(reply.major, reply.minor, reply.error),
                       BoxMessage::Kind::Warning, BoxTitle(context, unit), unit);
        // The group uses the unit number counted from 1: unit 0 refusing command (1,2) gives "Unit
        // 1 1 2".
        box.group =
            FormatBounded("Unit %d %u %u", unit + 1, unsigned{reply.major}, unsigned{reply.minor});
        ShowMessageBox(context.reporter, box);
    } else if (protocol::CommandCode{reply.major, reply.minor} ==
               protocol::command_code::kGetStatus) {
        // The param is unsigned in the frame but shown as signed, so 65535 appears as -1.
        context.reporter.showPollStatus(
            FormatBounded("Tarlo Status %d\n", static_cast<std::int16_t>(reply.param)));
    }
}

}  // namespace

std::int16_t UnitReply::errorCode() const {
    switch (outcome) {
        case Outcome::Answered:
            // This is the frame's own error field even when IsAcceptedReply would reject the
            // frame, so a 0 here does not imply ok().
            return frame.error;
        case Outcome::NoSuchUnit:
            return protocol::error_code::kIllegalDestination;
        case Outcome::Late:
        case Outcome::LinkDown:
            break;
    }
    return protocol::error_code::kConnectionBroken;
}

void TellLateReply(LinkContext& context, std::uint16_t unit, const FrameBytes& reply) {
    const CommandFrame late = DecodeFrame(reply);
    if (!IsAcceptedReply(late) || late.error == 0) {
        return;
    }
    std::string refusal = UnitErrorText(late.major, late.minor, late.error);
    // UnitErrorText ends its text with a newline for the message box; the log entry goes without
    // it.
    if (refusal.ends_with('\n')) {
        refusal.pop_back();
    }
    const std::string command(protocol::CommandName({late.major, late.minor}));
    context.log.add(
        FormatBounded("Late refusal of %s (no reply within %lld ms): %s", command.c_str(),
                      static_cast<long long>(context.link(unit).replyTimeout.count()),
                      refusal.c_str()),
        unit);
}

std::string UnitErrorName(std::int16_t error) {
    switch (error) {
        case protocol::error_code::kNone:
            return {};
        case protocol::error_code::kBadMajor:
            return "Bad Major";
        case protocol::error_code::kBadMinor:
            return "Bad Minor";
        case protocol::error_code::kIllegalRunState:
            return "Illegal run state";
        case protocol::error_code::kEndOfData:
            return "End of Data";
        case protocol::error_code::kNoTargetTracking:
            return "No Target Tracking";
        case protocol::error_code::kNotDone:
        case protocol::error_code::kNotDoneToo:
            return "Not Done";
        default:
            return FormatBounded("Error %d", error);
    }
}

std::string UnitErrorText(std::uint16_t major, std::uint16_t minor, std::int16_t error) {
    if (error == protocol::error_code::kNone) {
        return {};
    }
    // For example, command (1,2) refused with kIllegalRunState gives "Function 1 2 Illegal run
    // state" and a newline.
    return FormatBounded("Function %u %u %s\n", unsigned{major}, unsigned{minor},
                         UnitErrorName(error).c_str());
}

PendingExchange SendRequest(LinkContext& context, std::uint16_t unit, std::uint16_t major,
                            std::uint16_t minor, std::uint16_t param, std::span<float> values,
                            std::uint16_t count, std::uint8_t flag, ReplyWait wait) {
    PendingExchange pending;
    pending.unit = unit;
    pending.flag = flag;
    pending.count = count;
    pending.values = values;
    // Returning before `reply` is set is what marks the refusal: AwaitHandledReply turns the empty
    // optional into NoSuchUnit. The signed cast below makes an index of 65535 print as 0.
    if (unit >= kUnitCount) {
        StatusPrintf(context.reporter, "Illegal destination api %d",
                     static_cast<std::int16_t>(unit) + 1);
        return pending;
    }
    CommandFrame& request = context.request;
    request.magic = kFrameMagic;
    request.major = major;
    request.minor = minor;
    request.count = count;
    request.flag = flag;
    request.param = param;
    // The smallest of the three bounds keeps the copy inside both the span and the frame: count 1
    // with an empty span copies nothing, yet the request still says count 1.
    const std::size_t supplied = std::min<std::size_t>({values.size(), count, kFrameValueSlots});
    std::copy_n(values.begin(), supplied, request.values.begin());

    UnitLink& link = context.link(unit);
    pending.socketHandle = link.socketHandle();
    // The shared frame is encoded before this function returns, so the next request may overwrite
    // it while this reply is still awaited.
    pending.reply.emplace(link.send(EncodeFrame(request), {major, minor}, wait));
    return pending;
}

namespace {

// The coroutine owns its PendingExchange but only points at the context, which must outlive the
// task, as must the memory behind `values`.
Task<UnitReply> AwaitHandledReply(LinkContext* context, PendingExchange pending) {
    if (!pending.reply) {
        co_return UnitReply{UnitReply::Outcome::NoSuchUnit, {}};
    }
    const LinkReply answer = co_await *pending.reply;
    if (answer.outcome != LinkReply::Outcome::Answered) {
        co_return ConnectionBroken(*context, pending, answer.outcome);
    }
    const UnitReply reply{UnitReply::Outcome::Answered, DecodeFrame(answer.bytes)};
    // A frame that is not accepted still returns as Answered, but raises no box and leaves the
    // caller's values untouched; ok() is false for it.
    if (!IsAcceptedReply(reply.frame)) {
        co_return reply;
    }
    ReportReply(*context, pending, reply.frame);
    if (pending.flag == 0) {
        const std::size_t copied =
            std::min<std::size_t>({pending.values.size(), pending.count, kFrameValueSlots});
        std::copy_n(reply.frame.values.begin(), copied, pending.values.begin());
    }
    co_return reply;
}

}  // namespace

Task<UnitReply> AwaitReply(LinkContext& context, PendingExchange pending) {
    return AwaitHandledReply(&context, std::move(pending));
}

Task<UnitReply> ApiExchange(LinkContext& context, std::uint16_t unit, std::uint16_t major,
                            std::uint16_t minor, std::uint16_t param, std::span<float> values,
                            std::uint16_t count, std::uint8_t flag) {
    // SendRequest runs as an argument, so the request is written during this call and not when the
    // task is awaited. `reported` keeps its default of true, so an error reply raises its box.
    return AwaitReply(context,
                      SendRequest(context, unit, major, minor, param, values, count, flag));
}

}  // namespace orvanta

#include "unitlink/api_exchange.h"

#include <algorithm>
#include <chrono>

#include "base/text_helpers.h"

namespace orvanta {

namespace {

using Clock = std::chrono::steady_clock;

// Reads until a whole frame has arrived: TCP may deliver a reply in pieces.
bool ReceiveWholeFrame(LinkContext& context, SocketHandle socket, FrameBytes& bytes) {
    const auto deadline = Clock::now() + context.replyTimeout;
    std::size_t received = 0;
    while (received < bytes.size()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        const int got = context.sockets.receive(socket, std::span(bytes).subspan(received), left);
        if (got <= 0) {
            return false;
        }
        received += static_cast<std::size_t>(got);
    }
    return true;
}

CommandFrame ConnectionBroken(LinkContext& context, std::uint16_t unit) {
    const SocketHandle socket = context.unitTable.units[unit].socket;
    TracePrintf(context.reporter, "Connection broken socket %d Error\n", socket);
    // A late reply would be taken as the answer to the next command, so nothing more is
    // read from this connection: later exchanges with the unit fail at once.
    if (socket != kNoSocket) {
        context.sockets.shutdown(socket);
    }
    context.reply.error = protocol::error_code::kConnectionBroken;
    const CommandFrame reply = context.reply;
    if (context.unitTable.isConnected(unit) && context.connectionLost) {
        context.connectionLost(unit);
    }
    return reply;
}

void ReportReply(LinkContext& context, const CommandFrame& reply) {
    if (reply.error != 0) {
        MessageBoxPrintf(context.reporter, "%s",
                         UnitErrorText(reply.major, reply.minor, reply.error).c_str());
    } else if (protocol::CommandCode{reply.major, reply.minor} == protocol::command_code::kGetStatus) {
        StatusPrintf(context.reporter, "Tarlo Status %d\n", static_cast<std::int16_t>(reply.param));
    }
}

}  // namespace

std::string UnitErrorText(std::uint16_t major, std::uint16_t minor, std::int16_t error) {
    const unsigned maj = major;
    const unsigned min = minor;
    switch (error) {
        case protocol::error_code::kNone:
            return {};
        case protocol::error_code::kBadMajor:
            return FormatBounded("Function %u %u Bad Major\n", maj, min);
        case protocol::error_code::kBadMinor:
            return FormatBounded("Function %u %u Bad Minor\n", maj, min);
        case protocol::error_code::kIllegalRunState:
            return FormatBounded("Function %u %u Illegal run state\n", maj, min);
        case protocol::error_code::kEndOfData:
            return FormatBounded("Function %u %u End of Data\n", maj, min);
        case protocol::error_code::kNoTargetTracking:
            return FormatBounded("Function %u %u No Target Tracking\n", maj, min);
        case protocol::error_code::kNotDone:
        case protocol::error_code::kNotDoneToo:
            return FormatBounded("Function %u %u Not Done\n", maj, min);
        default:
            return FormatBounded("Function %u %u Error %d\n", maj, min, error);
    }
}

CommandFrame ApiExchange(LinkContext& context, std::uint16_t unit, std::uint16_t major,
                         std::uint16_t minor, std::uint16_t param, std::span<float> values,
                         std::uint16_t count, std::uint8_t flag) {
    if (unit >= kUnitCount) {
        StatusPrintf(context.reporter, "Illegal destination api %d",
                     static_cast<std::int16_t>(unit) + 1);
        context.reply.error = protocol::error_code::kIllegalDestination;
        return context.reply;
    }

    CommandFrame& request = context.request;
    request.magic = kFrameMagic;
    request.major = major;
    request.minor = minor;
    request.count = count;
    request.flag = flag;
    request.param = param;
    const std::size_t supplied = std::min<std::size_t>({values.size(), count, kFrameValueSlots});
    std::copy_n(values.begin(), supplied, request.values.begin());

    const SocketHandle socket = context.unitTable.units[unit].socket;
    const FrameBytes requestBytes = EncodeFrame(request);
    context.sockets.send(socket, requestBytes);

    FrameBytes replyBytes{};
    if (!ReceiveWholeFrame(context, socket, replyBytes)) {
        return ConnectionBroken(context, unit);
    }
    context.reply = DecodeFrame(replyBytes);
    // Our own copy: a message box below lets timers run further exchanges that reuse the
    // program-wide reply frame.
    const CommandFrame reply = context.reply;
    if (!IsAcceptedReply(reply)) {
        return reply;
    }
    ReportReply(context, reply);
    if (flag == 0) {
        const std::size_t copied = std::min<std::size_t>({values.size(), count, kFrameValueSlots});
        std::copy_n(reply.values.begin(), copied, values.begin());
    }
    return reply;
}

}  // namespace orvanta

#include "fuzz/exchange_check.h"

#include <algorithm>
#include <bit>

#include "base/text_helpers.h"
#include "fuzz/fuzz_require.h"
#include "unitlink/api_exchange.h"

namespace orvanta::fuzz {

namespace {

namespace error_code = protocol::error_code;

// The acceptance rule written out again rather than taken from the code under test.
bool IsWellFormedReply(const CommandFrame& reply) {
    return reply.magic == kFrameMagic && reply.count != 0;
}

bool IsErrorReply(const CommandFrame& reply) {
    return IsWellFormedReply(reply) && reply.error != 0;
}

// Float slots compared bit for bit: a NaN from a unit must come back as that NaN.
bool SameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

std::size_t ValuesUsed(const ExchangeArgs& args) {
    return std::min<std::size_t>({args.values.size(), args.count, kFrameValueSlots});
}

int LinkSocket(const ConsoleContext& context, std::uint16_t unit) {
    return unit < kUnitCount ? context.link(unit).socketHandle() : -1;
}

}  // namespace

ExchangeCheck::ExchangeCheck(const ConsoleContext& context, const FuzzedUnitNetwork& network,
                             std::uint16_t unit)
    : network_(network),
      unit_(unit),
      socketHandle_(LinkSocket(context, unit)),
      wire_(network.wireOf(socketHandle_)),
      requestIndex_(wire_ ? wire_->requestCount() : 0),
      writesBefore_(network.writes()),
      requestBefore_(context.request),
      sentAt_(context.scheduler.now()),
      replyBound_(unit < kUnitCount ? context.link(unit).replyTimeout : kReplyTimeout) {}

void ExchangeCheck::verifySent(const HeldBoxReporter& reporter) const {
    if (wire_) {
        Require(wire_->requestCount() > requestIndex_, "an exchange writes its request at once");
        return;
    }
    Require(network_.writes() == writesBefore_,
            "nothing is written to an illegal destination or over a link that is down");
    if (unit_ >= kUnitCount) {
        Require(reporter.lastStatus == FormatBounded("Illegal destination api %d",
                                                     static_cast<std::int16_t>(unit_) + 1),
                "an illegal destination is shown on the status line");
    }
}

void ExchangeCheck::verifyRequest(const ExchangeArgs& args) const {
    if (!wire_) {
        return;
    }
    CommandFrame expected = requestBefore_;
    expected.magic = kFrameMagic;
    expected.major = args.major;
    expected.minor = args.minor;
    expected.count = args.count;
    expected.flag = args.flag;
    expected.param = args.param;
    std::copy_n(args.values.begin(), ValuesUsed(args), expected.values.begin());
    Require(wire_->request(requestIndex_) == EncodeFrame(expected),
            "the request carries the call's fields and keeps the slots it does not fill");
}

void ExchangeCheck::verifyWaiting(TimePoint now) const {
    Require(wire_ != nullptr, "an exchange that writes nothing ends at once");
    if (now - sentAt_ < replyBound_) {
        return;
    }
    const std::optional<FrameBytes> reply = wire_->replyAt(requestIndex_);
    const bool cameInTime = reply && wire_->replyArrival(requestIndex_) < sentAt_ + replyBound_;
    Require(cameInTime && wire_->mayHandOut(requestIndex_) && IsErrorReply(DecodeFrame(*reply)),
            "a caller whose reply did not come within its bound has been failed");
}

// A failure hands back the program-wide reply frame with code 13, which may hold the very bytes
// of the caller's own reply: such a result counts as the failure it may be.
bool ExchangeCheck::verifyResult(const CommandFrame& result, const HeldBoxReporter& reporter,
                                 TimePoint now) const {
    if (unit_ >= kUnitCount) {
        Require(result.error == error_code::kIllegalDestination,
                "an illegal destination gives code 17");
        return false;
    }
    if (isFailure(result, reporter, now)) {
        return false;
    }
    Require(isOwnReply(result),
            "a caller gets its own reply, or code 13 when its link went down or its reply bound "
            "passed, and the failure is traced with its socket");
    verifyAnswer(result, reporter);
    return true;
}

void ExchangeCheck::verifyCopyBack(const CommandFrame& result, bool ownReply,
                                   const ExchangeArgs& args,
                                   std::span<const float> valuesAfter) const {
    const bool copied = ownReply && IsWellFormedReply(result) && args.flag == 0;
    const std::size_t used = copied ? ValuesUsed(args) : 0;
    for (std::size_t i = 0; i < args.values.size(); ++i) {
        const float expected = i < used ? result.values[i] : args.values[i];
        Require(SameBits(valuesAfter[i], expected),
                "a query copies back exactly the values it asked for, nothing else is touched");
    }
}

bool ExchangeCheck::isOwnReply(const CommandFrame& result) const {
    if (!wire_) {
        return false;
    }
    const std::optional<FrameBytes> reply = wire_->replyAt(requestIndex_);
    return reply && *reply == EncodeFrame(result);
}

bool ExchangeCheck::isFailure(const CommandFrame& result, const HeldBoxReporter& reporter,
                              TimePoint now) const {
    const bool linkLeft = wire_ == nullptr || !network_.linkIsOn(*wire_);
    return result.error == error_code::kConnectionBroken &&
           reporter.lastTrace ==
               FormatBounded("Connection broken socket %d Error\n", socketHandle_) &&
           (linkLeft || now - sentAt_ >= replyBound_);
}

void ExchangeCheck::verifyAnswer(const CommandFrame& result,
                                 const HeldBoxReporter& reporter) const {
    const CommandFrame request = DecodeFrame(wire_->request(requestIndex_));
    Require(result.major == request.major && result.minor == request.minor,
            "a reply handed to a caller echoes the caller's own major and minor");
    Require(wire_->mayHandOut(requestIndex_),
            "a caller gets only a reply that came whole while its request waited, before the "
            "framing was lost");
    if (IsErrorReply(result)) {
        Require(reporter.closing() && reporter.lastClosedBox ==
                                          UnitErrorText(result.major, result.minor, result.error),
                "an error reply reaches its caller once its box has been closed");
    } else if (IsWellFormedReply(result) && result.major == 3 && result.minor == 1) {
        Require(reporter.lastStatus ==
                    FormatBounded("Tarlo Status %d\n", static_cast<std::int16_t>(result.param)),
                "a status reply shows the unit's run state");
    }
}

}  // namespace orvanta::fuzz

/*
 * Holds one exchange's result against the requests and replies its unit's wire recorded. The
 * constructor takes a snapshot of the link, the wire and the shared request frame, so it has to
 * run before the call being judged. Later checks find the exchange's own request and reply through
 * the request index taken then. The result check first tests the rules common to every outcome,
 * then those of the outcome reported, and its return value feeds the copy-back check. A failed
 * check aborts the process, so the lines after it can rely on what it established.
 */
#include "fuzz/exchange_check.h"

#include <algorithm>
#include <bit>

#include "base/text_helpers.h"
#include "fuzz/fuzz_require.h"

namespace orvanta::fuzz {

namespace {

namespace error_code = protocol::error_code;
using Outcome = UnitReply::Outcome;

// The acceptance rule written out again rather than taken from the code under test.
bool IsWellFormedReply(const CommandFrame& reply) {
    // The error field plays no part here: a reply that carries an error is still well formed,
    // while one with count 0 is not.
    return reply.magic == kFrameMagic && reply.count != 0;
}

// A frame with an error but count 0 or a wrong magic is not an error reply, so no box is expected
// for it.
bool IsErrorReply(const CommandFrame& reply) {
    return IsWellFormedReply(reply) && reply.error != 0;
}

// Float slots compared bit for bit: a NaN from a unit must come back as that NaN.
bool SameBits(float a, float b) {
    // A plain == would fail for two identical NaNs and would accept 0.0 for -0.0.
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The smallest of the three limits keeps copies inside both the caller's values and the frame: two
// values with a count of 5 use at most two slots.
std::size_t ValuesUsed(const ExchangeArgs& args) {
    return std::min<std::size_t>({args.values.size(), args.count, kFrameValueSlots});
}

// The index is tested before the link is looked up; an illegal unit gets -1, as a link that is
// down does.
int LinkSocket(const ConsoleContext& context, std::uint16_t unit) {
    return unit < kUnitCount ? context.link(unit).socketHandle() : -1;
}

std::optional<std::chrono::milliseconds> ReplyBound(const ConsoleContext& context,
                                                    std::uint16_t unit, ReplyWait wait) {
    if (wait == ReplyWait::WhileLinkLives) {
        return std::nullopt;
    }
    // An illegal unit has no link to ask, so it takes the general timeout.
    return unit < kUnitCount ? context.link(unit).replyTimeout : kReplyTimeout;
}

// The code the operator is told for each outcome, written out again.
std::int16_t ToldCode(const UnitReply& result) {
    switch (result.outcome) {
        case Outcome::Answered:
            return result.frame.error;
        case Outcome::NoSuchUnit:
            return error_code::kIllegalDestination;
        case Outcome::Late:
        case Outcome::LinkDown:
            break;
    }
    // Late and link down share this code, so the code alone cannot tell them apart.
    return error_code::kConnectionBroken;
}

}  // namespace

ExchangeArgs RequestArgs(std::uint16_t unit, const command::Request& request) {
    ExchangeArgs args;
    args.unit = unit;
    args.major = request.code.major;
    args.minor = request.code.minor;
    args.param = request.param;
    args.count = request.count;
    args.flag = request.flag;
    // Without a value the list stays empty, and the request is then expected to keep all its old
    // value slots.
    if (request.carriesValue) {
        args.values.push_back(request.value);
    }
    return args;
}

// The members are initialized in their declared order, which the wire and the request index rely
// on. The request count before the call is the index of the request about to be written: with 4 on
// the wire, this exchange's is number 4, counted from zero.
ExchangeCheck::ExchangeCheck(const ConsoleContext& context, const FuzzedUnitNetwork& network,
                             std::uint16_t unit, ExchangeWay way)
    : network_(network),
      unit_(unit),
      way_(way),
      socketHandle_(LinkSocket(context, unit)),
      wire_(network.wireOf(socketHandle_)),
      requestIndex_(wire_ ? wire_->requestCount() : 0),
      writesBefore_(network.writes()),
      requestBefore_(context.request),
      sentAt_(context.scheduler.now()),
      replyBound_(ReplyBound(context, unit, way.wait)) {}

void ExchangeCheck::verifySent(const HeldBoxReporter& reporter) const {
    if (wire_) {
        // More than one new request is accepted, since only the first of them is taken as this
        // exchange's.
        Require(wire_->requestCount() > requestIndex_, "an exchange writes its request at once");
        return;
    }
    Require(network_.writes() == writesBefore_,
            "nothing is written to an illegal destination or over a link that is down");
    if (unit_ >= kUnitCount) {
        // The unit is shown as a signed 16-bit number plus one, so index 65535 reads as -1 and is
        // shown as 0.
        Require(reporter.lastStatus == FormatBounded("Illegal destination api %d",
                                                     static_cast<std::int16_t>(unit_) + 1),
                "an illegal destination is shown on the status line");
    }
}

void ExchangeCheck::verifyRequest(const ExchangeArgs& args) const {
    if (!wire_) {
        return;
    }
    // Starting from the frame as it was before the call makes leftover slots count: with a count
    // of 3 and one value, only slot 0 changes and the others must go out as they were.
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
    Require(network_.linkIsOn(*wire_) && !boundPassed(now),
            "a caller whose link left its connection or whose reply bound passed has been told so; "
            "none waits inside the box of its own error reply");
}

bool ExchangeCheck::verifyResult(const UnitReply& result, const HeldBoxReporter& reporter,
                                 TimePoint now) const {
    // This comes before the split by outcome, so it also covers illegal destinations.
    verifyOutcomeRules(result);
    if (unit_ >= kUnitCount) {
        Require(result.outcome == Outcome::NoSuchUnit,
                "an illegal destination gives no such unit, code 17");
        return false;
    }
    switch (result.outcome) {
        case Outcome::Answered:
            verifyAnswer(result.frame, reporter);
            return true;
        case Outcome::Late:
            verifyLate(reporter, now);
            return false;
        case Outcome::LinkDown:
            verifyLinkDown(reporter);
            return false;
        case Outcome::NoSuchUnit:
            break;
    }
    // Reached when a legal unit is reported as no such unit.
    Require(false, "only an illegal destination is no such unit");
    return false;
}

void ExchangeCheck::verifyCopyBack(const UnitReply& result, bool ownReply, const ExchangeArgs& args,
                                   std::span<const float> valuesAfter) const {
    // An error reply still copies its values back, because being well formed does not depend on
    // the error field.
    const bool copied = ownReply && IsWellFormedReply(result.frame) && args.flag == 0;
    const std::size_t used = copied ? ValuesUsed(args) : 0;
    for (std::size_t i = 0; i < args.values.size(); ++i) {
        // With four values and a count of 2, the first two must come from the reply and the last
        // two must be unchanged. The span therefore needs at least as many elements as the
        // arguments have values.
        const float expected = i < used ? result.frame.values[i] : args.values[i];
        Require(SameBits(valuesAfter[i], expected),
                "a query copies back exactly the values it asked for, nothing else is touched");
    }
}

void ExchangeCheck::verifyOutcomeRules(const UnitReply& result) const {
    const bool answered = result.outcome == Outcome::Answered;
    Require(result.errorCode() == ToldCode(result),
            "the code told is the unit's own when answered, 13 for late or link down, 17 for no "
            "such unit");
    Require(result.ok() == (answered && IsWellFormedReply(result.frame) && result.frame.error == 0),
            "ok() is an answer the console accepts, without an error");
    Require(result.reached() == (answered || result.outcome == Outcome::Late),
            "reached() is an answer, in time or late");
    // Late, link down and no such unit must all leave the frame at its defaults.
    Require(answered || result.frame == CommandFrame{}, "a result without an answer has no frame");
}

void ExchangeCheck::verifyAnswer(const CommandFrame& result,
                                 const HeldBoxReporter& reporter) const {
    // The reply is matched by position, not content. Without a wire there is none, so the next
    // check stops before the wire is dereferenced.
    const std::optional<FrameBytes> reply = wire_ ? wire_->replyAt(requestIndex_) : std::nullopt;
    Require(reply && *reply == EncodeFrame(result),
            "an answer is the bytes the unit sent at the request's own position");
    const CommandFrame request = DecodeFrame(wire_->request(requestIndex_));
    Require(result.major == request.major && result.minor == request.minor,
            "a reply handed to a caller echoes the caller's own major and minor");
    Require(wire_->mayHandOut(requestIndex_),
            "a caller gets only a reply that came whole while its request waited, before the "
            "framing was lost");
    // The comparison is strict: under a 100 ms bound, a reply at 99 ms is in time and one at 100
    // ms is not.
    Require(!replyBound_ || wire_->replyArrival(requestIndex_) < sentAt_ + *replyBound_,
            "a caller is answered only by a reply that came within its bound");
    if (!way_.reported) {
        return;
    }
    if (IsErrorReply(result)) {
        Require(
            !reporter.closing() &&
                reporter.holdsBox(unit_, UnitErrorText(result.major, result.minor, result.error)),
            "an error reply reaches its caller as it comes, its box still open");
    } else if (IsWellFormedReply(result) && result.major == 3 && result.minor == 1) {
        // The param is shown as signed, so 65535 appears as -1. A status reply with an error takes
        // the branch above instead.
        Require(reporter.lastStatus ==
                    FormatBounded("Tarlo Status %d\n", static_cast<std::int16_t>(result.param)),
                "a status reply shows the unit's run state");
    }
}

void ExchangeCheck::verifyLate(const HeldBoxReporter& reporter, TimePoint now) const {
    Require(wire_ != nullptr && replyBound_.has_value(),
            "only a request written under a reply bound can be late");
    Require(boundPassed(now), "a caller is told its reply is late only once its bound passed");
    Require(!ownReplyCameInTime(),
            "a caller whose reply came whole and in time is not told it is late");
    verifyFailureTraced(reporter);
}

void ExchangeCheck::verifyLinkDown(const HeldBoxReporter& reporter) const {
    Require(wire_ == nullptr || !network_.linkIsOn(*wire_),
            "a caller is told the link is down only when it was down or left the connection its "
            "request went out on");
    verifyFailureTraced(reporter);
}

// The trace must name the socket held at the call, or -1 if the link was down, even if the link
// has since changed sockets.
void ExchangeCheck::verifyFailureTraced(const HeldBoxReporter& reporter) const {
    Require(
        reporter.lastTrace == FormatBounded("Connection broken socket %d Error\n", socketHandle_),
        "a failed exchange is traced with its socket");
}

// Without a bound this is false at any time, so such a caller may wait as long as its link is on
// the connection.
bool ExchangeCheck::boundPassed(TimePoint now) const {
    return replyBound_ && now - sentAt_ >= *replyBound_;
}

bool ExchangeCheck::ownReplyCameInTime() const {
    // The reply must be known to exist before its arrival time is read below.
    if (!wire_ || !wire_->replyAt(requestIndex_) || !wire_->mayHandOut(requestIndex_)) {
        return false;
    }
    return !replyBound_ || wire_->replyArrival(requestIndex_) < sentAt_ + *replyBound_;
}

}  // namespace orvanta::fuzz

#include "fuzz/exchange_check.h"

#include <algorithm>
#include <bit>

#include "base/text_helpers.h"
#include "fuzz/fuzz_require.h"
#include "unitlink/api_exchange.h"

namespace orvanta::fuzz {

namespace {

SocketHandle SocketOf(const ConsoleContext& context, std::uint16_t unit) {
    return unit < kUnitCount ? context.unitTable.units[unit].socket : kNoSocket;
}

CommandFrame WithError(CommandFrame frame, std::int16_t error) {
    frame.error = error;
    return frame;
}

// Float slots compared bit for bit: a NaN from a unit must come back as that NaN.
bool SameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The acceptance rule written out again rather than taken from the code under test.
bool IsWellFormedReply(const CommandFrame& reply) {
    return reply.magic == kFrameMagic && reply.count != 0;
}

std::size_t ValuesUsed(const ExchangeArgs& args) {
    return std::min<std::size_t>({args.values.size(), args.count, kFrameValueSlots});
}

}  // namespace

ExchangeCheck::ExchangeCheck(const ConsoleContext& context, const FuzzedPeerLayer& layer,
                             const NestingReporter& reporter, std::uint16_t unit)
    : layer_(layer),
      reporter_(reporter),
      unit_(unit),
      socket_(SocketOf(context, unit)),
      requestBefore_(context.request),
      replyBefore_(context.reply),
      receivesBefore_(layer.receives().size()),
      sendsBefore_(layer.sends().size()),
      statusesBefore_(reporter.statuses.size()),
      boxesBefore_(reporter.boxes.size()),
      tracesBefore_(reporter.traces.size()) {}

void ExchangeCheck::verify(const CommandFrame& result) const {
    if (unit_ >= kUnitCount) {
        verifyIllegalDestination(result);
        return;
    }
    const std::optional<FrameBytes> arrived = arrivedFrame();
    if (!arrived) {
        verifyBroken(result);
        return;
    }
    Require(EncodeFrame(result) == *arrived, "the reply is the frame of the call's own receives");
    verifyReports(result);
}

void ExchangeCheck::verify(const CommandFrame& result, const ExchangeArgs& args,
                           std::span<const float> valuesAfter) const {
    verify(result);
    if (unit_ < kUnitCount) {
        verifyRequest(args);
    }
    verifyCopyBack(result, args, valuesAfter);
}

// The exchange's own receives come first after the snapshot; anything later belongs to
// exchanges nested in its message box.
std::optional<FrameBytes> ExchangeCheck::arrivedFrame() const {
    FrameBytes frame{};
    std::size_t filled = 0;
    const auto& receives = layer_.receives();
    for (std::size_t i = receivesBefore_; i < receives.size() && filled < kFrameSize; ++i) {
        Require(receives[i].socket == socket_, "an exchange reads its own unit's socket");
        if (receives[i].result <= 0) {
            return std::nullopt;
        }
        Require(filled + receives[i].bytes.size() <= kFrameSize, "no byte read beyond the frame");
        std::copy(receives[i].bytes.begin(), receives[i].bytes.end(), frame.begin() + filled);
        filled += receives[i].bytes.size();
    }
    return filled == kFrameSize ? std::optional(frame) : std::nullopt;
}

void ExchangeCheck::verifyIllegalDestination(const CommandFrame& result) const {
    Require(EncodeFrame(result) ==
                EncodeFrame(WithError(replyBefore_, protocol::error_code::kIllegalDestination)),
            "an illegal destination gives the last reply with code 17");
    Require(layer_.sends().size() == sendsBefore_ && layer_.receives().size() == receivesBefore_,
            "nothing is sent to an illegal destination");
    const std::string text =
        FormatBounded("Illegal destination api %d", static_cast<std::int16_t>(unit_) + 1);
    Require(reporter_.statuses.size() == statusesBefore_ + 1 && reporter_.statuses.back() == text,
            "an illegal destination is shown on the status line");
}

void ExchangeCheck::verifyBroken(const CommandFrame& result) const {
    Require(EncodeFrame(result) ==
                EncodeFrame(WithError(replyBefore_, protocol::error_code::kConnectionBroken)),
            "a broken exchange gives the last reply with code 13");
    const std::string text = FormatBounded("Connection broken socket %d Error\n", socket_);
    Require(reporter_.traces.size() == tracesBefore_ + 1 && reporter_.traces.back() == text,
            "a broken connection is traced once");
    Require(reporter_.boxes.size() == boxesBefore_ && reporter_.statuses.size() == statusesBefore_,
            "a broken connection raises no box and no status text");
    Require(socket_ == kNoSocket || layer_.isShut(socket_),
            "a broken connection is shut so that a late reply is never read");
}

void ExchangeCheck::verifyReports(const CommandFrame& result) const {
    const bool accepted = IsWellFormedReply(result);
    if (accepted && result.error != 0) {
        Require(reporter_.boxes.size() > boxesBefore_ &&
                    reporter_.boxes[boxesBefore_] ==
                        UnitErrorText(result.major, result.minor, result.error),
                "an error reply raises its box");
        return;
    }
    // Without a box of its own nothing can have run nested in this exchange.
    Require(reporter_.boxes.size() == boxesBefore_, "only an accepted error reply raises a box");
    Require(reporter_.traces.size() == tracesBefore_, "a whole reply is not traced");
    const bool isStatus = accepted && result.major == 3 && result.minor == 1;
    if (!isStatus) {
        Require(reporter_.statuses.size() == statusesBefore_,
                "only an accepted status reply writes the status line");
        return;
    }
    const std::string text =
        FormatBounded("Tarlo Status %d\n", static_cast<std::int16_t>(result.param));
    Require(reporter_.statuses.size() == statusesBefore_ + 1 && reporter_.statuses.back() == text,
            "a status reply shows the unit's run state");
}

void ExchangeCheck::verifyRequest(const ExchangeArgs& args) const {
    CommandFrame expected = requestBefore_;
    expected.magic = kFrameMagic;
    expected.major = args.major;
    expected.minor = args.minor;
    expected.count = args.count;
    expected.flag = args.flag;
    expected.param = args.param;
    std::copy_n(args.values.begin(), ValuesUsed(args), expected.values.begin());
    const FrameBytes bytes = EncodeFrame(expected);
    Require(layer_.sends().size() > sendsBefore_, "an exchange sends its request");
    const FuzzedPeerLayer::Send& sent = layer_.sends()[sendsBefore_];
    Require(sent.socket == socket_ && std::ranges::equal(sent.bytes, bytes),
            "the request carries the call's fields and keeps the slots it does not fill");
}

void ExchangeCheck::verifyCopyBack(const CommandFrame& result, const ExchangeArgs& args,
                                   std::span<const float> valuesAfter) const {
    const bool copied =
        unit_ < kUnitCount && arrivedFrame() && IsWellFormedReply(result) && args.flag == 0;
    const std::size_t used = copied ? ValuesUsed(args) : 0;
    for (std::size_t i = 0; i < args.values.size(); ++i) {
        const float expected = i < used ? result.values[i] : args.values[i];
        Require(SameBits(valuesAfter[i], expected),
                "a query copies back exactly the values it asked for, nothing else is touched");
    }
}

}  // namespace orvanta::fuzz

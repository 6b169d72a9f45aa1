#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "console/console_context.h"
#include "fuzz/fuzzed_unit_network.h"
#include "fuzz/held_box_reporter.h"
#include "fuzz/unit_wire.h"
#include "protocol/command_frame.h"

namespace orvanta::fuzz {

// The arguments of one raw ApiExchange call as the fuzzer chose them.
struct ExchangeArgs {
    std::uint16_t unit = 0;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t param = 0;
    std::uint16_t count = 0;
    std::uint8_t flag = 0;
    std::vector<float> values;
};

// One exchange the fuzzer started itself, judged by what crossed its unit's wire: taken just
// before the call, verified right after it (what it wrote), while its caller waits, and when the
// caller gets its result. A result is either the reply at the request's own position on the
// wire, which must echo the request and be one the link may hand out, or a failure with code 13
// for which the link went down or the reply bound passed.
class ExchangeCheck {
public:
    ExchangeCheck(const ConsoleContext& context, const FuzzedUnitNetwork& network,
                  std::uint16_t unit);

    // The exchange wrote its request at once, or nothing to an illegal destination or over a
    // link that is down.
    void verifySent(const HeldBoxReporter& reporter) const;
    // A raw exchange's request carries the call's fields and keeps the slots it does not fill.
    void verifyRequest(const ExchangeArgs& args) const;
    // The caller still waits at `now`: only inside the box of an error reply that came in time.
    void verifyWaiting(TimePoint now) const;
    // Returns whether the caller got its own reply rather than a failure.
    bool verifyResult(const CommandFrame& result, const HeldBoxReporter& reporter,
                      TimePoint now) const;
    // A raw exchange copies back exactly the values it asked for from its own reply when it
    // accepted it, and touches nothing else.
    void verifyCopyBack(const CommandFrame& result, bool ownReply, const ExchangeArgs& args,
                        std::span<const float> valuesAfter) const;

private:
    bool isOwnReply(const CommandFrame& result) const;
    bool isFailure(const CommandFrame& result, const HeldBoxReporter& reporter,
                   TimePoint now) const;
    void verifyAnswer(const CommandFrame& result, const HeldBoxReporter& reporter) const;

    const FuzzedUnitNetwork& network_;
    const std::uint16_t unit_;
    // The link's socket at the call (-1 when down) and its wire (none when down or illegal).
    const int socketHandle_;
    const UnitWire* const wire_;
    const std::size_t requestIndex_;
    const std::size_t writesBefore_;
    const CommandFrame requestBefore_;
    const TimePoint sentAt_;
    const std::chrono::milliseconds replyBound_;
};

}  // namespace orvanta::fuzz

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/console_context.h"
#include "fuzz/fuzzed_unit_network.h"
#include "fuzz/held_box_reporter.h"
#include "fuzz/unit_wire.h"
#include "protocol/command_frame.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"

namespace orvanta::fuzz {

// The arguments of one exchange as the fuzzer chose them: a raw ApiExchange call's, or what a
// catalogue request puts in the request frame.
struct ExchangeArgs {
    std::uint16_t unit = 0;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t param = 0;
    std::uint16_t count = 0;
    std::uint8_t flag = 0;
    std::vector<float> values;
};

// What a catalogue request writes: its command, param, count and flag, and its value when it
// carries one.
ExchangeArgs RequestArgs(std::uint16_t unit, const command::Request& request);

// How the caller of an exchange waits and is told.
struct ExchangeWay {
    // An error reply raises its box, and the caller gets the reply once the box is closed.
    bool reported = true;
    ReplyWait wait = ReplyWait::Bounded;
};

// One exchange the fuzzer started itself, judged by what crossed its unit's wire: taken just
// before the call, verified right after it (what it wrote), while its caller waits, and when the
// caller gets its UnitReply:
// - answered: the reply at the request's own position on the wire, which echoes the request,
//   is one the link may hand out and, under the reply bound, came within it;
// - late: the bound passed without the unit's own reply coming whole in time;
// - link down: the link has left the connection the request went out on, or was down;
// - no such unit: the unit index is illegal.
// The code the operator is told, ok() and reached() follow from the outcome and the frame.
class ExchangeCheck {
public:
    ExchangeCheck(const ConsoleContext& context, const FuzzedUnitNetwork& network,
                  std::uint16_t unit, ExchangeWay way);

    // The exchange wrote its request at once, or nothing to an illegal destination or over a
    // link that is down.
    void verifySent(const HeldBoxReporter& reporter) const;
    // The request carries the call's fields and keeps the slots it does not fill.
    void verifyRequest(const ExchangeArgs& args) const;
    // The caller still waits at `now`: while its link is on the connection and its bound has
    // not passed, or inside the box of an error reply that came in time.
    void verifyWaiting(TimePoint now) const;
    // Returns whether the caller got its own reply.
    bool verifyResult(const UnitReply& result, const HeldBoxReporter& reporter,
                      TimePoint now) const;
    // A raw exchange copies back exactly the values it asked for from its own reply when it
    // accepted it, and touches nothing else.
    void verifyCopyBack(const UnitReply& result, bool ownReply, const ExchangeArgs& args,
                        std::span<const float> valuesAfter) const;

private:
    void verifyOutcomeRules(const UnitReply& result) const;
    void verifyAnswer(const CommandFrame& result, const HeldBoxReporter& reporter) const;
    void verifyLate(const HeldBoxReporter& reporter, TimePoint now) const;
    void verifyLinkDown(const HeldBoxReporter& reporter) const;
    void verifyFailureTraced(const HeldBoxReporter& reporter) const;
    bool boundPassed(TimePoint now) const;
    // The unit's own reply came whole, within the bound if there is one, and may be handed out.
    bool ownReplyCameInTime() const;

    const FuzzedUnitNetwork& network_;
    const std::uint16_t unit_;
    const ExchangeWay way_;
    // The link's socket at the call (-1 when down) and its wire (none when down or illegal).
    const int socketHandle_;
    const UnitWire* const wire_;
    const std::size_t requestIndex_;
    const std::size_t writesBefore_;
    const CommandFrame requestBefore_;
    const TimePoint sentAt_;
    // None while the reply is awaited as long as the link lives.
    const std::optional<std::chrono::milliseconds> replyBound_;
};

}  // namespace orvanta::fuzz

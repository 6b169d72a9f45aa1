#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/console_context.h"
#include "fuzz/fuzzed_peer_layer.h"
#include "fuzz/nesting_reporter.h"
#include "protocol/command_frame.h"

namespace orvanta::fuzz {

// The arguments of one ApiExchange call as the fuzzer chose them.
struct ExchangeArgs {
    std::uint16_t unit = 0;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t param = 0;
    std::uint16_t count = 0;
    std::uint8_t flag = 0;
    std::vector<float> values;
};

// What one exchange must have done, judged from what crossed the wire: taken before the call,
// verified after it. The reply is the frame its own receives delivered, whatever exchanges ran
// nested in its message box; a failed receive is a broken connection that shuts the socket;
// the operator sees exactly the report the reply calls for.
class ExchangeCheck {
public:
    ExchangeCheck(const ConsoleContext& context, const FuzzedPeerLayer& layer,
                  const NestingReporter& reporter, std::uint16_t unit);

    void verify(const CommandFrame& result) const;
    // For a call whose arguments are known: also the request sent and the values copied back.
    void verify(const CommandFrame& result, const ExchangeArgs& args,
                std::span<const float> valuesAfter) const;

private:
    std::optional<FrameBytes> arrivedFrame() const;
    void verifyIllegalDestination(const CommandFrame& result) const;
    void verifyBroken(const CommandFrame& result) const;
    void verifyReports(const CommandFrame& result) const;
    void verifyRequest(const ExchangeArgs& args) const;
    void verifyCopyBack(const CommandFrame& result, const ExchangeArgs& args,
                        std::span<const float> valuesAfter) const;

    const FuzzedPeerLayer& layer_;
    const NestingReporter& reporter_;
    const std::uint16_t unit_;
    const SocketHandle socket_;
    const CommandFrame requestBefore_;
    const CommandFrame replyBefore_;
    const std::size_t receivesBefore_;
    const std::size_t sendsBefore_;
    const std::size_t statusesBefore_;
    const std::size_t boxesBefore_;
    const std::size_t tracesBefore_;
};

}  // namespace orvanta::fuzz

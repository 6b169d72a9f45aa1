#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/console_context.h"
#include "fuzz/fuzzed_unit_network.h"
#include "fuzz/unit_wire.h"
#include "protocol/protocol.h"
#include "tests/support/recording_unit_strip_view.h"

namespace orvanta::fuzz {

// What must hold of the whole console after every step, judged by what crossed the wires:
// - a link leaves a wire at once when its unit closed it, its framing was lost or its requests
//   waited through the silence limit, and for no other reason than these or the console's own
//   disconnect or reopen;
// - a connected unit whose link is down shows "Lost";
// - a run state or frame in the unit table is the param or value 0 of a successful status or
//   frame reply of that unit's that a link may hand out.
class ConsoleCheck {
public:
    ConsoleCheck(const ConsoleContext& context, const FuzzedUnitNetwork& network,
                 const test_support::RecordingUnitStripView& view);

    void verify(TimePoint now);

private:
    void verifyWires(TimePoint now);
    void verifyLostShown(int unit) const;
    void verifyTableValues(int unit);
    // Whether the unit sent a successful reply to `command` that a link may hand out and for
    // which `holds` is true.
    bool unitSent(int unit, protocol::CommandCode command,
                  const std::function<bool(const CommandFrame&)>& holds) const;

    const ConsoleContext& context_;
    const FuzzedUnitNetwork& network_;
    const test_support::RecordingUnitStripView& view_;
    std::vector<bool> wasLinked_;
    std::array<std::int16_t, kUnitCount> tableRunStates_{};
    std::array<std::uint32_t, kUnitCount> tableFrames_{};
};

}  // namespace orvanta::fuzz

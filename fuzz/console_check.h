#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "console/console_context.h"
#include "fuzz/fuzzed_unit_network.h"
#include "fuzz/held_box_reporter.h"
#include "fuzz/unit_wire.h"
#include "protocol/protocol.h"
#include "tests/support/recording_unit_strip_view.h"

namespace orvanta::fuzz {

// What must hold of the whole console, judged by what crossed the wires. After every step:
// - a link leaves a wire at once when its unit closed it, its framing was lost or its requests
//   waited through the silence limit, and for no other reason than these or the console's own
//   disconnect or reopen;
// - a connected unit whose link is down shows "Lost";
// - a run state in the unit table is the param of a status reply of that unit's with the magic
//   and no error, whatever its count, and a frame is value 0 of a successful (accepted, error 0)
//   frame reply of that unit's, each a reply a link may hand out;
// - a unit owes a stop exactly while its strip may say so: one that owes none shows none, and
//   one that owes a stop its link could not take shows "Stop owed since ... (what was pressed)",
//   unless the unit did answer a Stop, with an error whose box is still open (the stop counts
//   as acknowledged once the box is closed).
// At every request written:
// - no order (command::IsOrder) reaches a unit after a stop was pressed for it (by the fuzzer,
//   or by the console itself, such as a run that failed) and before the fuzzer's next press that
//   commands it.
// Around every stop the fuzzer presses:
// - every unit it addresses whose link is up has been written Stop when the press returns.
class ConsoleCheck {
public:
    ConsoleCheck(const ConsoleContext& context, const FuzzedUnitNetwork& network,
                 const test_support::RecordingUnitStripView& view, const HeldBoxReporter& reporter);

    void verify(TimePoint now);

    // The fuzzer is about to press something that commands `units`: they may be sent orders
    // again.
    void pressing(const std::vector<int>& units);
    // The fuzzer is about to press a stop of every unit the console holds.
    void stopPressing();
    // The stop press has returned.
    void verifyStopDelivered();
    // A request was just written to the wire's unit.
    void verifyRequestWritten(const UnitWire& wire, const FrameBytes& request) const;

private:
    void verifyWires(TimePoint now);
    void verifyLostShown(int unit) const;
    void verifyTableValues(int unit);
    void verifyOwedStopShown(int unit) const;
    // Whether the unit sent a reply that a link may hand out and for which `holds` is true.
    bool unitSent(int unit, const std::function<bool(const CommandFrame&)>& holds) const;

    const ConsoleContext& context_;
    const FuzzedUnitNetwork& network_;
    const test_support::RecordingUnitStripView& view_;
    const HeldBoxReporter& reporter_;
    std::vector<bool> wasLinked_;
    std::array<std::int16_t, kUnitCount> tableRunStates_{};
    std::array<std::uint32_t, kUnitCount> tableFrames_{};

    // Per unit: a stop the fuzzer pressed came after its last press commanding the unit, and
    // the stops the console had counted for the unit at that press.
    std::array<bool, kUnitCount> stoppedSincePress_{};
    std::array<std::uint64_t, kUnitCount> stopsAtPress_{};
    // Each unit a stop addresses with its link up: its wire, and how many requests and whole
    // replies it had at the press.
    struct StopToDeliver {
        const UnitWire* wire;
        std::size_t requestsBefore;
        std::size_t repliesBefore;
    };
    std::vector<StopToDeliver> stopsToDeliver_;
};

}  // namespace orvanta::fuzz

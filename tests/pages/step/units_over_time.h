#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_unit_network.h"

namespace orvanta::test_support {

// Fake units that behave like rigs over time: commands change their run state, a stop, a move
// or an exposure keeps a unit busy for a set number of step ticks, and a command a real unit
// would refuse in its state is answered with error 3 and recorded.
class UnitsOverTime {
public:
    struct Durations {
        int stopTicks = 0;
        int moveTicks = 0;
        int exposeTicks = 0;
    };

    UnitsOverTime(FakeUnitNetwork& network, Durations durations);

    // One step tick of the units' own time.
    void advance();

    // Commands refused, as "<unit index>:<command> in state <run state>".
    std::vector<std::string> refused;

private:
    std::optional<CommandFrame> answer(int unit, const CommandFrame& request);
    // Holds `unit` in `busyState` for `ticks` ticks, then lets it rest in state 0.
    void occupy(int unit, std::int16_t busyState, int ticks);
    void settle(int unit, std::int16_t state);
    CommandFrame refuse(int unit, const CommandFrame& request);

    FakeUnitNetwork& network_;
    Durations durations_;
    std::map<int, int> activities_;  // unit -> ticks left busy
    std::map<int, float> targets_;
};

}  // namespace orvanta::test_support

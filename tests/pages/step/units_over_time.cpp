/*
 * Makes the fake network's units act as small state machines. The constructor installs answer() as
 * the network's responder; it either moves the unit to a new run state and returns no frame, or
 * changes nothing and returns a refusal. A unit is timed only while it has an entry in
 * activities_, and time passes only when the test calls advance().
 */
#include "tests/pages/step/units_over_time.h"

namespace orvanta::test_support {

namespace {

bool IsCommand(const CommandFrame& request, int major, int minor) {
    return request.major == major && request.minor == minor;
}

}  // namespace

UnitsOverTime::UnitsOverTime(FakeUnitNetwork& network, Durations durations)
    : network_(network), durations_(durations) {
    // The responder keeps this pointer, so the object must stay where it is for as long as the
    // network may call it.
    network_.responder = [this](int unit, const CommandFrame& request) {
        return answer(unit, request);
    };
}

void UnitsOverTime::advance() {
    for (auto activity = activities_.begin(); activity != activities_.end();) {
        // With 2 ticks set, the first call leaves 1 and the unit stays busy; the second reaches 0
        // and frees it.
        if (--activity->second > 0) {
            ++activity;
            continue;
        }
        network_.unit(activity->first).runState = 0;
        activity = activities_.erase(activity);
    }
}

std::optional<CommandFrame> UnitsOverTime::answer(int unit, const CommandFrame& request) {
    FakeUnitNetwork::FakeUnit& fake = network_.unit(unit);
    // This relies on the order of the state values. kGotoReady counts as busy although no
    // countdown runs, so a second GotoFrame is refused.
    const bool busy = fake.runState >= run_state::kGotoReady;
    if (IsCommand(request, 1, 2)) {  // ForwardRun
        if (busy) {
            return refuse(unit, request);
        }
        settle(unit, run_state::kRunning);
    } else if (IsCommand(request, 1, 0)) {  // Stop
        if (busy) {
            // Overwrites any countdown still running, so a stop cuts a move or exposure short.
            occupy(unit, run_state::kStopping, durations_.stopTicks);
        }
    } else if (IsCommand(request, 2, 0)) {  // GotoFrame
        if (busy) {
            return refuse(unit, request);
        }
        targets_[unit] = request.values[0];
        settle(unit, run_state::kGotoReady);
    } else if (IsCommand(request, 1, 5)) {  // Goto
        if (fake.runState != run_state::kGotoReady) {
            return refuse(unit, request);
        }
        // The frame jumps to the target when the move starts, not when its ticks run out.
        fake.frame = targets_[unit];
        occupy(unit, run_state::kGoingTo, durations_.moveTicks);
    } else if (IsCommand(request, 1, 9)) {  // Expose
        if (busy) {
            return refuse(unit, request);
        }
        occupy(unit, run_state::kExposing, durations_.exposeTicks);
    }
    return std::nullopt;
}

void UnitsOverTime::occupy(int unit, std::int16_t busyState, int ticks) {
    // A zero duration ends within the request itself; storing it would keep the unit busy until
    // the next advance().
    if (ticks <= 0) {
        settle(unit, 0);
        return;
    }
    network_.unit(unit).runState = busyState;
    activities_[unit] = ticks;
}

void UnitsOverTime::settle(int unit, std::int16_t state) {
    // Without this, an old countdown would later reset the new state to 0.
    activities_.erase(unit);
    network_.unit(unit).runState = state;
}

CommandFrame UnitsOverTime::refuse(int unit, const CommandFrame& request) {
    const FakeUnitNetwork::FakeUnit& fake = network_.unit(unit);
    refused.push_back(std::to_string(unit) + ":" + CommandName(request.major, request.minor) +
                      " in state " + std::to_string(fake.runState));
    CommandFrame reply;
    reply.magic = kFrameMagic;
    reply.major = request.major;
    reply.minor = request.minor;
    reply.count = 1;
    reply.error = 3;
    return reply;
}

}  // namespace orvanta::test_support

/*
 * Works out what would keep moving if the console let go, and words it for the operator.
 * WhyUnitMayBeMoving is the one measure for a unit: an empty reason means it does not count as
 * moving, and the yes-or-no test, the disconnect question and the full list build on it.
 */
#include "console/things_in_motion.h"

#include <algorithm>

#include "base/text_helpers.h"
#include "console/operations.h"

namespace orvanta {

namespace {

// A unit that goes on moving by itself unless it is told to stop.
bool MovesByItself(std::int16_t runState) {
    return runState == run_state::kGoingTo || runState == run_state::kPrerolling ||
           runState == run_state::kRunning;
}

std::string UnitInMotion(const ConsoleContext& context, int unit) {
    const std::string why = WhyUnitMayBeMoving(context, unit);
    return why.empty() ? why : FormatBounded("Tarlo %d (%s)", unit + 1, why.c_str());
}

}  // namespace

std::string WhyUnitMayBeMoving(const ConsoleContext& context, int unit) {
    const UnitSlot& slot = context.unitTable.units[unit];
    // Comes first, so a unit last seen running yields no reason once it cannot be reached.
    if (!context.isReachable(unit)) {
        return {};
    }
    if (MovesByItself(slot.runState)) {
        return RunStateText(slot.runState);
    }
    // The run state may date from before the command, so a unit last seen standing still counts
    // until a later poll answers.
    if (context.orders.motionUnsettled(unit, slot)) {
        return "just sent motion";
    }
    if (slot.notAnswering) {
        return slot.runState == kRunStateNotPolled ? "not polled yet" : "not answering";
    }
    return {};
}

bool UnitMayBeMoving(const ConsoleContext& context, int unit) {
    return !WhyUnitMayBeMoving(context, unit).empty();
}

// Meant for a unit for which UnitMayBeMoving is true; otherwise the brackets come out empty.
std::string DisconnectQuestion(const ConsoleContext& context, int unit) {
    const std::int16_t runState = context.unitTable.units[unit].runState;
    const char* moving = MovesByItself(runState) ? "is moving" : "may be moving";
    return FormatBounded("Tarlo %d %s (%s)", unit + 1, moving,
                         WhyUnitMayBeMoving(context, unit).c_str());
}

std::vector<std::string> ThingsInMotion(const ConsoleContext& context,
                                        const ConsoleActivity& activity) {
    std::vector<std::string> inMotion;
    if (activity.stepRunActive) {
        inMotion.emplace_back("the step run");
    }
    if (activity.browseSyncRunning) {
        inMotion.emplace_back("the browse sync");
    }
    if (activity.jogRepeating && activity.jogSpeed != 0.0f) {
        inMotion.push_back(
            FormatBounded("a jog at speed %.2f", static_cast<double>(activity.jogSpeed)));
    }
    for (const Operations* owner : context.operationOwners) {
        const std::string& name = owner->name();
        // An owner without a name is left out, and a name already listed, by another owner or by
        // the activity above, is not repeated.
        if (!owner->idle() && !name.empty() &&
            std::find(inMotion.begin(), inMotion.end(), name) == inMotion.end()) {
            inMotion.push_back(name);
        }
    }
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (UnitMayBeMoving(context, unit)) {
            inMotion.push_back(UnitInMotion(context, unit));
        }
    }
    return inMotion;
}

}  // namespace orvanta

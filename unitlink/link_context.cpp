/*
 * Sets up the state that exchanges share and answers which units are connected or freshly polled.
 */
#include "unitlink/link_context.h"

namespace orvanta {

LinkContext::LinkContext(UnitNetwork& unitNetwork, Scheduler& clock, Reporter& shown,
                         OperatorLog::WallClock wallClock)
    : network(unitNetwork),
      scheduler(clock),
      log(std::move(wallClock)),
      loggingReporter(shown, log),
      reporter(loggingReporter) {
    // Every slot gets a link here, because link() dereferences it unchecked.
    for (auto& unitLink : links) {
        unitLink = std::make_unique<UnitLink>(scheduler);
    }
}

// A count equal to the mark is not fresh: with mark 4, a unit passes at 5. With no reachable unit
// the result is true.
bool LinkContext::hasFreshPollSince(const PollMark& mark) const {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (isReachable(unit) && unitTable.units[unit].pollsFinished <= mark[unit]) {
            return false;
        }
    }
    return true;
}

std::vector<int> ConnectedUnits(const LinkContext& context) {
    std::vector<int> units;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (context.unitTable.isConnected(unit)) {
            units.push_back(unit);
        }
    }
    return units;
}

}  // namespace orvanta

/*
 * Sets up one link per unit over a shared scheduler and answers which units are connected and
 * whether their polls are recent.
 */
#include "unitlink/link_context.h"

#include "unitlink/api_exchange.h"

namespace orvanta {

LinkContext::LinkContext(UnitNetwork& unitNetwork, Scheduler& clock, Reporter& shown,
                         OperatorLog::WallClock wallClock)
    : network(unitNetwork),
      scheduler(clock),
      log(std::move(wallClock)),
      loggingReporter(shown, log),
      reporter(loggingReporter) {
    for (std::uint16_t unit = 0; unit < kUnitCount; ++unit) {
        links[unit] = std::make_unique<UnitLink>(scheduler);
        // The handler keeps `this`, so the context must stay at one address; `unit` is copied
        // because the loop changes it.
        links[unit]->onLateReply = [this, unit](const FrameBytes& reply) {
            TellLateReply(*this, unit, reply);
        };
    }
}

bool LinkContext::hasFreshPollSince(const PollMark& mark) const {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // With a mark of 7, a count of 7 fails and 8 passes; unreachable units are skipped, so
        // with none reachable the result is true.
        if (isReachable(unit) && unitTable.units[unit].pollsFinished <= mark[unit]) {
            return false;
        }
    }
    return true;
}

std::vector<int> ConnectedUnits(const LinkContext& context) {
    std::vector<int> units;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // Tests the flag alone, so a unit whose link is down can still be listed.
        if (context.unitTable.isConnected(unit)) {
            units.push_back(unit);
        }
    }
    return units;
}

}  // namespace orvanta

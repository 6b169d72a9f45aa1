/*
 * Picks out the connected units and sends one command to several of them, starting all the
 * requests before the first reply is awaited.
 */
#include "console/send_to_each.h"

#include "unitlink/api_exchange.h"

namespace orvanta {

std::vector<int> ConnectedUnitList(const LinkContext& context) {
    std::vector<int> units;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (context.unitTable.isConnected(unit)) {
            units.push_back(unit);
        }
    }
    return units;
}

Task<void> SendToEachAtOnce(LinkContext& context, std::vector<int> units,
                            protocol::CommandCode command, std::uint16_t param, float value) {
    float values[1] = {value};
    std::vector<PendingExchange> pending;
    pending.reserve(units.size());
    // Nothing is awaited in this loop: a wait here would let one slow unit hold back the requests
    // to the units after it.
    for (int unit : units) {
        pending.push_back(SendRequest(context, static_cast<std::uint16_t>(unit), command.major,
                                      command.minor, param, values, 1, protocol::kActionFlag));
    }
    for (PendingExchange& exchange : pending) {
        co_await AwaitReply(context, std::move(exchange));
    }
}

}  // namespace orvanta

#include "console/jog_repeat.h"

#include "console/send_to_each.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

Task<void> SendToJogTarget(ConsoleContext& context, std::int32_t target, float speed) {
    const protocol::CommandCode browseSpeed = protocol::command_code::kBrowseSpeed;
    if (target == kAllUnitsTarget) {
        co_await SendToEachAtOnce(context, ConnectedUnitList(context), browseSpeed,
                                  protocol::kAllUnitsParam, speed);
    } else if (target >= 0 && target < kUnitCount) {
        co_await command::BrowseSpeed(context, target, static_cast<std::uint16_t>(target), speed);
    }
}

}  // namespace orvanta

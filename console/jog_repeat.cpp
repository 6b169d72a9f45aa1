#include "console/jog_repeat.h"

#include "unitlink/command_catalogue.h"

namespace orvanta {

void SendToJogTarget(ConsoleContext& context, std::int32_t target, float speed,
                     const std::function<bool()>& goOn) {
    if (target == kAllUnitsTarget) {
        command::ForEachConnectedUnit(context, [&](int unit) {
            if (!goOn || goOn()) {
                command::BrowseSpeed(context, unit, protocol::kAllUnitsParam, speed);
            }
        });
    } else if (target >= 0 && target < kUnitCount) {
        command::BrowseSpeed(context, target, static_cast<std::uint16_t>(target), speed);
    }
}

}  // namespace orvanta

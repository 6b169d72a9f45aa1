/*
 * Maps the OSC fields of Settings one for one; the port's range check belongs to the settings
 * table's row.
 */
#include "remote/remote_settings.h"

namespace orvanta {

OscSettings OscSettingsOf(const Settings& settings) {
    return {.port = settings.oscPort,
            .bind = settings.oscBind,
            .allow = settings.oscAllow,
            .stopPeers = settings.oscStopPeers,
            .motionAtStart = settings.oscMotion,
            .tcp = settings.oscTcp};
}

}  // namespace orvanta

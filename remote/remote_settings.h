#pragma once

#include "osc/osc_settings.h"
#include "settings/console_settings.h"

namespace orvanta {

// The OSC settings the console's settings file gave.
OscSettings OscSettingsOf(const Settings& settings);

}  // namespace orvanta

#pragma once

#include <cstdint>
#include <string>

#include "protocol/protocol.h"
#include "settings/console_settings.h"
#include "settings/file_replacement.h"
#include "settings/settings_save.h"

namespace orvanta {

// What the console keeps of one unit's connection between runs.
struct SavedUnit {
    // Host byte order, most significant byte first in the dotted text.
    std::uint32_t address = 0;
    std::string hostName{};
    std::uint16_t port = protocol::kDefaultPort;
    bool local = false;
    bool useName = false;
    // The operator's name of the unit, and whether it is in the take.
    std::string label{};
    bool inTake = true;
};

// Writes each unit's TarloIP, TarloName, TarloPort, TarloLocal, TarloUseName, TarloLabel and
// TarloInTake into the settings file at `path` (the file the console read at start-up; without
// one it is made), so that the next start-up reads them back; see SaveSettings for how the file
// is kept. A port of 0, or a host name or unit name a settings line cannot hold, saves nothing
// and gives EINVAL.
SettingsSaveResult SaveUnitSettings(const PerUnit<SavedUnit>& units, const std::string& path,
                                    FileCalls& calls);

}  // namespace orvanta

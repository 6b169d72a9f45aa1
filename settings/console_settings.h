#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/reporter.h"
#include "protocol/protocol.h"
#include "settings/setting_row.h"
#include "settings/settings_reader.h"

namespace orvanta {

// Without a settings file every unit points at this machine, where the bundled simulator
// listens.
inline constexpr const char* kDefaultUnitAddress = "127.0.0.1";
inline constexpr const char* kDefaultUnitName = "localhost";

// The console's twenty settings: per unit (index 0..9) the address text of TarloIP1..10 and
// the host name of TarloName1..10.
struct Settings {
    std::array<std::string, protocol::kUnitCount> addresses;
    std::array<std::string, protocol::kUnitCount> names;
};

// The console's settings table, its rows pointing into `settings`, which must outlive it and
// stay where it is.
std::vector<SettingRow> MakeConsoleSettingsTable(Settings& settings);

// Fills `settings` from the defaults and then from the settings file at `path`; see
// LoadSettings for the result.
SettingsLoad LoadConsoleSettings(Reporter& reporter, Settings& settings,
                                 const std::string& path = kSettingsFileName);

}  // namespace orvanta

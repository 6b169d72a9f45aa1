#include "settings/console_settings.h"

namespace orvanta {

namespace {

// One SettingString row per unit, keyed "<prefix>1" to "<prefix>10".
void AddUnitRows(std::vector<SettingRow>& table, const std::string& keyPrefix,
                 std::array<std::string, protocol::kUnitCount>& destinations,
                 const char* defaultText) {
    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        table.push_back({.name = keyPrefix + std::to_string(unit + 1),
                         .type = SettingString,
                         .destination = &destinations[unit],
                         .defaultText = defaultText});
    }
}

}  // namespace

std::vector<SettingRow> MakeConsoleSettingsTable(Settings& settings) {
    std::vector<SettingRow> table;
    table.reserve(2 * protocol::kUnitCount);
    AddUnitRows(table, "TarloIP", settings.addresses, kDefaultUnitAddress);
    AddUnitRows(table, "TarloName", settings.names, kDefaultUnitName);
    return table;
}

int LoadConsoleSettings(Reporter& reporter, Settings& settings, const std::string& path) {
    const std::vector<SettingRow> table = MakeConsoleSettingsTable(settings);
    return LoadSettings(reporter, table, path);
}

}  // namespace orvanta

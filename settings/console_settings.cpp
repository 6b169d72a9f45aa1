#include "settings/console_settings.h"

#include "settings/dotted_address.h"
#include "settings/settings_line_syntax.h"

namespace orvanta {

namespace {

// What an address that names no unit gives.
constexpr const char* kNoAddress = "0.0.0.0";

// A blank address clears the unit's address on purpose; anything else must be an address.
const char* AddressValueProblem(std::string_view value) {
    return IsNoEntry(value) ? nullptr : DottedAddressProblem(value);
}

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

void CheckAddresses(std::span<SettingRow> rows) {
    for (SettingRow& row : rows) {
        row.valueProblem = AddressValueProblem;
        row.refusedText = kNoAddress;
    }
}

}  // namespace

std::vector<SettingRow> MakeConsoleSettingsTable(Settings& settings) {
    std::vector<SettingRow> table;
    table.reserve(2 * protocol::kUnitCount);
    AddUnitRows(table, "TarloIP", settings.addresses, kDefaultUnitAddress);
    CheckAddresses(table);
    AddUnitRows(table, "TarloName", settings.names, kDefaultUnitName);
    return table;
}

SettingsLoad LoadConsoleSettings(Reporter& reporter, Settings& settings, const std::string& path) {
    const std::vector<SettingRow> table = MakeConsoleSettingsTable(settings);
    return LoadSettings(reporter, table, path);
}

}  // namespace orvanta

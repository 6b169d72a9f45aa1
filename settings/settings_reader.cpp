/*
 * Fills a table of setting rows from their defaults and then from a settings file. LoadSettings
 * runs a SettingsFileWalk, which calls back into TableFiller for each setting line; the filler
 * finds the row and stores the value, and a problem it returns gets its file and line from the
 * walk.
 */
#include "settings/settings_reader.h"

#include <algorithm>

#include "base/text_helpers.h"
#include "base/text_scan.h"
#include "settings/setting_values.h"
#include "settings/settings_file_walk.h"

namespace orvanta {

namespace {

bool KeyMatches(const SettingRow& row, std::string_view key) {
    if (row.type == SettingType::SettingIntArray || row.type == SettingType::SettingFloatArray) {
        // For an array row named "Gain", the key "gain2" matches, but "Gain" and "GainX" do not.
        // The size test comes first, so the index stays inside the key.
        return key.size() > row.name.size() && text_scan::StartsWithNoCase(key, row.name) &&
               text_scan::IsDecimalDigit(key[row.name.size()]);
    }
    return text_scan::EqualsNoCase(key, row.name);
}

// Stores each setting line's value into the row its key names.
class TableFiller : public SettingsLineVisitor {
public:
    TableFiller(Reporter& reporter, SettingsTable table) : reporter_(reporter), table_(table) {}

    std::optional<std::string> setting(const SettingsLineAt& at, const std::string& key,
                                       const std::string& value) override {
        const SettingRow* row = findRow(key, value);
        if (row == nullptr) {
            // The number in brackets is the size of the table, not a line number.
            TracePrintf(reporter_, "RESOURCE: No valid resource matching \"%s\" in %s (%d)\n",
                        key.c_str(), at.path.c_str(), static_cast<int>(table_.size()));
            return "\"" + key + "\" is not a setting name";
        }
        return StoreSettingValue(reporter_, *row, key, value);
    }

private:
    const SettingRow* findRow(const std::string& key, const std::string& value) {
        // The first matching row wins, so the order of the table decides when an array row "Gain"
        // and a plain row "Gain2" both fit a key.
        for (const SettingRow& row : table_) {
            if (row.debug) {
                TracePrintf(reporter_,
                            "Checking Debug resource %s  against file res %s to value %s\n",
                            row.name.c_str(), key.c_str(), value.c_str());
            }
            if (KeyMatches(row, key)) {
                return &row;
            }
        }
        return nullptr;
    }

    Reporter& reporter_;
    SettingsTable table_;
};

}  // namespace

void ApplySettingDefaults(SettingsTable table) {
    std::for_each(table.begin(), table.end(), ApplySettingDefault);
}

SettingsLoad LoadSettings(Reporter& reporter, SettingsTable table, const std::string& path,
                          SettingsReadLimits limits, UnopenedSettingsFile unopened) {
    // Must come before the walk, which touches only rows that a line names; afterwards it would
    // overwrite the values read.
    ApplySettingDefaults(table);
    TableFiller filler(reporter, table);
    SettingsFileWalk walk(reporter, filler, limits);
    const bool fileRead = walk.walkFile(path, unopened);
    return {.fileRead = fileRead, .problems = walk.takeProblems()};
}

}  // namespace orvanta

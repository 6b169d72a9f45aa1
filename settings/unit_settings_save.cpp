/*
 * Turns the connection settings of each unit into key and value texts and hands them to
 * SaveSettings in a single call. The ports are checked before that, so a refused port returns
 * while the file is still untouched.
 */
#include "settings/unit_settings_save.h"

#include <cerrno>
#include <vector>

#include "settings/dotted_address.h"

namespace orvanta {

namespace {

const char* SwitchText(bool value) {
    return value ? "TRUE" : "FALSE";
}

// UnitKey puts the unit into each key, which keeps the keys apart as SaveSettings requires.
// Numbers and switches become text here, so port 5000 is passed on as "5000".
std::vector<SettingAssignment> Assignments(const PerUnit<SavedUnit>& units) {
    namespace keys = setting_keys;
    std::vector<SettingAssignment> assignments;
    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        const SavedUnit& saved = units[unit];
        assignments.push_back({UnitKey(keys::kAddress, unit), FormatDottedAddress(saved.address)});
        assignments.push_back({UnitKey(keys::kName, unit), saved.hostName});
        assignments.push_back({UnitKey(keys::kPort, unit), std::to_string(saved.port)});
        assignments.push_back({UnitKey(keys::kLocal, unit), SwitchText(saved.local)});
        assignments.push_back({UnitKey(keys::kUseName, unit), SwitchText(saved.useName)});
        assignments.push_back({UnitKey(keys::kLabel, unit), saved.label});
        assignments.push_back({UnitKey(keys::kInTake, unit), SwitchText(saved.inTake)});
    }
    return assignments;
}

}  // namespace

SettingsSaveResult SaveUnitSettings(const PerUnit<SavedUnit>& units, const std::string& path,
                                    FileCalls& calls) {
    // The port is an unsigned 16-bit number, so 0 is the one value outside 1 to 65535.
    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        if (units[unit].port == 0) {
            return {
                path, EINVAL,
                UnitKey(setting_keys::kPort, unit) + ": 0 is not a port number from 1 to 65535"};
        }
    }
    return SaveSettings(path, Assignments(units), calls);
}

}  // namespace orvanta

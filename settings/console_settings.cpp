/*
 * Builds the table that ties every key of the console's settings file to a field of a Settings
 * object, and hands it to LoadSettings to fill that object. A row carries its default as text and,
 * where the value is restricted, a check and a text for refused values. The checks return null for
 * a good value, otherwise the end of a sentence saying what is wrong with it. Rows point straight
 * into the Settings object, so it must stay in place for as long as the table is used.
 */
#include "settings/console_settings.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "base/text_scan.h"
#include "settings/dotted_address.h"
#include "settings/settings_line_syntax.h"

namespace orvanta {

namespace {

// What an address that names no unit gives.
constexpr const char* kNoAddress = "0.0.0.0";
// Both port refusals below spell this number out in their text, so all three change together.
constexpr std::int32_t kLargestPort = 65535;

// A blank address clears the unit's address on purpose; anything else must be an address.
const char* AddressValueProblem(std::string_view value) {
    return IsNoEntry(value) ? nullptr : DottedAddressProblem(value);
}

// Port 0 is refused here, unlike in the OSC check below, because for a unit it has no meaning of
// "off".
const char* PortValueProblem(std::string_view value) {
    const std::int32_t port = text_scan::ScanDecimal(value);
    return (port >= 1 && port <= kLargestPort) ? nullptr : "is not a port number from 1 to 65535";
}

// OscPort 0 turns show control off; any other value must be a port.
const char* OscPortValueProblem(std::string_view value) {
    const std::int32_t port = text_scan::ScanDecimal(value);
    return (port >= 0 && port <= kLargestPort) ? nullptr : "is not a port number from 0 to 65535";
}

// The refusal text below repeats this limit.
constexpr std::int32_t kLargestDeadZone = 90;

const char* DeadZoneValueProblem(std::string_view value) {
    const std::int32_t percent = text_scan::ScanDecimal(value);
    return (percent >= 0 && percent <= kLargestDeadZone) ? nullptr
                                                         : "is not a percentage from 0 to 90";
}

// The code points of `text` when it is valid UTF-8, nothing otherwise.
std::optional<std::vector<char32_t>> Utf8Characters(std::string_view text) {
    std::vector<char32_t> characters;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // The length test above gives 2 to every lead byte from 0x80 to 0xDF, so this line must
        // sort out the bad ones: below 0xC2 are stray continuation bytes and overlong two-byte
        // forms, and above 0xF4 lie points past U+10FFFF. The size test keeps the loop below from
        // reading past the end when the text stops in mid-character.
        if (length > 1 && (lead < 0xC2 || lead > 0xF4 || at + length > text.size())) {
            return std::nullopt;
        }
        // The mask keeps only the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2,
        // 3 and 4. The bytes C3 A9 give 0x03 here, then (0x03 << 6) | 0x29 = 0xE9 in the loop.
        char32_t point = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            // A continuation byte has the form 10xxxxxx. One bad byte rejects the whole text, so a
            // label is read entirely as UTF-8 or entirely as Latin-1, never as a mixture.
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            point = (point << 6) | (next & 0x3Fu);
        }
        characters.push_back(point);
        at += length;
    }
    return characters;
}

// The characters as the console shows the text: UTF-8 when it is valid, Latin-1 otherwise.
std::vector<char32_t> LabelCharacters(std::string_view text) {
    if (std::optional<std::vector<char32_t>> utf8 = Utf8Characters(text)) {
        return std::move(*utf8);
    }
    std::vector<char32_t> latin1;
    for (const char byte : text) {
        // Latin-1 bytes equal their code points. Without the cast, a signed char 0x85 would widen
        // to 0xFFFFFF85 and slip past the control character check.
        latin1.push_back(static_cast<unsigned char>(byte));
    }
    return latin1;
}

// Covers 0x00 to 0x1F, DEL and 0x80 to 0x9F. It has to be given code points, not raw bytes: the
// UTF-8 form of U+00C9 is C3 89, and its second byte would wrongly count as a control character.
bool IsControlCharacter(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

static_assert(kUnitLabelLimit == 24, "the refusal below names the limit");
// The limit counts code points, not bytes: 24 accented letters of two bytes each pass although
// they take 48 bytes, and a 25th is refused. A combining mark counts as a character of its own. An
// empty label passes.
const char* LabelValueProblem(std::string_view value) {
    const std::vector<char32_t> characters = LabelCharacters(value);
    if (std::any_of(characters.begin(), characters.end(), IsControlCharacter)) {
        return "holds a character that is not printable";
    }
    return characters.size() > kUnitLabelLimit ? "is longer than 24 characters" : nullptr;
}

std::string DefaultText(const std::string& value) {
    return value;
}
std::string DefaultText(std::int32_t value) {
    return std::to_string(value);
}
// Pass a std::string, not a string literal, for text: a literal would pick this overload, since a
// pointer converts to bool in preference to std::string, and give "TRUE".
std::string DefaultText(bool value) {
    return value ? "TRUE" : "FALSE";
}

// One row per unit, keyed "<prefix>1" to "<prefix>10", checked by `valueProblem` when given.
template <typename Value>
void AddUnitRows(std::vector<SettingRow>& table, const char* keyPrefix, SettingType type,
                 PerUnit<Value>& destinations, const PerUnit<Value>& defaults,
                 const char* (*valueProblem)(std::string_view) = nullptr,
                 const std::string& refusedText = {}) {
    // `type` is passed separately from Value, so the caller has to keep the two in step. Each row
    // holds the address of one element of `destinations`, not a copy.
    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        table.push_back({.name = UnitKey(keyPrefix, unit),
                         .type = type,
                         .destination = &destinations[unit],
                         .defaultText = DefaultText(defaults[unit]),
                         .valueProblem = valueProblem,
                         .refusedText = refusedText});
    }
}

void AddSwitchRow(std::vector<SettingRow>& table, const char* key, bool& destination,
                  bool defaultValue) {
    table.push_back({.name = key,
                     .type = SettingType::SettingBool,
                     .destination = &destination,
                     .defaultText = DefaultText(defaultValue)});
}

void AddTextRow(std::vector<SettingRow>& table, const char* key, std::string& destination,
                const std::string& defaultValue) {
    table.push_back({.name = key,
                     .type = SettingType::SettingString,
                     .destination = &destination,
                     .defaultText = defaultValue});
}

// Sizes between the fit value and the smallest zoom are refused, so 30 fails while 0 and 50 pass.
// The text names the limits as plain numbers and must follow the constants.
const char* ZoomValueProblem(std::string_view value) {
    const std::int32_t zoom = text_scan::ScanDecimal(value);
    return zoom == kZoomToFit || (zoom >= kSmallestZoom && zoom <= kLargestZoom)
               ? nullptr
               : "is neither 0 (as large as the window holds) nor a size from 50 to 400 per cent";
}

// Letter case is ignored, so "DARK" passes. This only judges the value and does not bring it to
// one spelling.
const char* ThemeValueProblem(std::string_view value) {
    return text_scan::EqualsNoCase(value, "Light") || text_scan::EqualsNoCase(value, "Dark")
               ? nullptr
               : "is neither Light nor Dark";
}

void AddWindowRows(std::vector<SettingRow>& table, Settings& settings, const Settings& defaults) {
    namespace keys = setting_keys;
    AddSwitchRow(table, keys::kFullScreen, settings.fullScreen, defaults.fullScreen);
    // The refused text is the default itself, so a bad size and a missing one are given the same
    // value. The theme row below does likewise.
    table.push_back({.name = keys::kZoom,
                     .type = SettingType::SettingInt,
                     .destination = &settings.zoom,
                     .defaultText = DefaultText(defaults.zoom),
                     .valueProblem = ZoomValueProblem,
                     .refusedText = DefaultText(defaults.zoom)});
    table.push_back({.name = keys::kTheme,
                     .type = SettingType::SettingString,
                     .destination = &settings.theme,
                     .defaultText = defaults.theme,
                     .valueProblem = ThemeValueProblem,
                     .refusedText = defaults.theme});
}

void AddOscRows(std::vector<SettingRow>& table, Settings& settings, const Settings& defaults) {
    namespace keys = setting_keys;
    table.push_back({.name = keys::kOscPort,
                     .type = SettingType::SettingInt,
                     .destination = &settings.oscPort,
                     .defaultText = DefaultText(defaults.oscPort),
                     .valueProblem = OscPortValueProblem,
                     .refusedText = DefaultText(defaults.oscPort)});
    // These three texts carry no check in the table, so a mistake in them is not refused by their
    // rows.
    AddTextRow(table, keys::kOscBind, settings.oscBind, defaults.oscBind);
    AddTextRow(table, keys::kOscAllow, settings.oscAllow, defaults.oscAllow);
    AddTextRow(table, keys::kOscStopPeers, settings.oscStopPeers, defaults.oscStopPeers);
    AddSwitchRow(table, keys::kOscMotion, settings.oscMotion, defaults.oscMotion);
    AddSwitchRow(table, keys::kOscTcp, settings.oscTcp, defaults.oscTcp);
}

void AddPadRows(std::vector<SettingRow>& table, Settings& settings, const Settings& defaults) {
    namespace keys = setting_keys;
    AddSwitchRow(table, keys::kPad, settings.pad, defaults.pad);
    AddTextRow(table, keys::kPadDeadman, settings.padDeadman, defaults.padDeadman);
    AddTextRow(table, keys::kPadStop, settings.padStop, defaults.padStop);
    AddTextRow(table, keys::kPadAxis, settings.padAxis, defaults.padAxis);
    table.push_back({.name = keys::kPadDeadZone,
                     .type = SettingType::SettingInt,
                     .destination = &settings.padDeadZone,
                     .defaultText = DefaultText(defaults.padDeadZone),
                     .valueProblem = DeadZoneValueProblem,
                     .refusedText = DefaultText(defaults.padDeadZone)});
}

}  // namespace

// Units count from 0 in the code and from 1 in the file: unit 0 gives "<prefix>1" and unit 9 gives
// "<prefix>10".
std::string UnitKey(const char* prefix, int unit) {
    return prefix + std::to_string(unit + 1);
}

// connectAll overrides a unit's own FALSE. The index is not checked, so `unit` must be within 0 to
// 9.
bool OpensAtStartUp(const Settings& settings, int unit) {
    return settings.connectAll || settings.connectAtStart[unit];
}

// The rows keep pointers into `settings`, which must neither move nor be destroyed before the
// table is done with. To change a default, change the initial value in Settings; the table picks
// it up from there.
std::vector<SettingRow> MakeConsoleSettingsTable(Settings& settings) {
    namespace keys = setting_keys;
    // The defaults are the values a Settings object starts with.
    const Settings defaults;
    std::vector<SettingRow> table;
    AddUnitRows(table, keys::kAddress, SettingType::SettingString, settings.addresses,
                defaults.addresses, AddressValueProblem, kNoAddress);
    AddUnitRows(table, keys::kName, SettingType::SettingString, settings.names, defaults.names);
    // The refused text is the protocol's default port, 53025, for every unit, whatever
    // `defaults.ports` holds.
    AddUnitRows(table, keys::kPort, SettingType::SettingInt, settings.ports, defaults.ports,
                PortValueProblem, DefaultText(std::int32_t{protocol::kDefaultPort}));
    AddUnitRows(table, keys::kLocal, SettingType::SettingBool, settings.local, defaults.local);
    AddUnitRows(table, keys::kUseName, SettingType::SettingBool, settings.useName,
                defaults.useName);
    AddUnitRows(table, keys::kConnect, SettingType::SettingBool, settings.connectAtStart,
                defaults.connectAtStart);
    // Labels have a check but no refused text of their own, so that text stays empty.
    AddUnitRows(table, keys::kLabel, SettingType::SettingString, settings.labels, defaults.labels,
                LabelValueProblem);
    AddUnitRows(table, keys::kInTake, SettingType::SettingBool, settings.inTake, defaults.inTake);
    AddSwitchRow(table, keys::kConnectAll, settings.connectAll, defaults.connectAll);
    AddSwitchRow(table, keys::kAutoReconnect, settings.autoReconnect, defaults.autoReconnect);
    AddSwitchRow(table, keys::kLogFile, settings.logFile, defaults.logFile);
    AddSwitchRow(table, keys::kHalfTakes, settings.halfTakes, defaults.halfTakes);
    AddTextRow(table, keys::kShowFile, settings.showFile, defaults.showFile);
    AddOscRows(table, settings, defaults);
    AddPadRows(table, settings, defaults);
    AddWindowRows(table, settings, defaults);
    return table;
}

SettingsLoad LoadConsoleSettings(Reporter& reporter, Settings& settings, const std::string& path,
                                 UnopenedSettingsFile unopened) {
    // The table lives only for this call; the values remain in the caller's `settings`.
    const std::vector<SettingRow> table = MakeConsoleSettingsTable(settings);
    return LoadSettings(reporter, table, path, {}, unopened);
}

LoadedSettings LoadConsoleSettingsFrom(Reporter& reporter, const std::string& path,
                                       UnopenedSettingsFile unopened) {
    LoadedSettings loaded;
    loaded.path = path;
    // Loads straight into `loaded.values`. The table with its pointers is gone when the call
    // returns, so `loaded` can then be returned, and even moved, without leaving a pointer to its
    // old place.
    loaded.load = LoadConsoleSettings(reporter, loaded.values, path, unopened);
    return loaded;
}

}  // namespace orvanta

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/reporter.h"
#include "protocol/protocol.h"
#include "settings/setting_row.h"
#include "settings/settings_problems.h"
#include "settings/settings_reader.h"

namespace orvanta {

// Zoom 0: the layout as large as the window holds; otherwise per cent of its own size.
inline constexpr std::int32_t kZoomToFit = 0;
inline constexpr std::int32_t kSmallestZoom = 50;
inline constexpr std::int32_t kLargestZoom = 400;

// Without a settings file every unit points at this machine, where the bundled simulator
// listens.
inline constexpr const char* kDefaultUnitAddress = "127.0.0.1";
inline constexpr const char* kDefaultUnitName = "localhost";

// The longest unit name, in characters.
inline constexpr std::size_t kUnitLabelLimit = 24;

// The keys of the console's settings. A per-unit key is the prefix followed by the unit's
// number, 1 to 10 ("TarloIP1").
namespace setting_keys {
inline constexpr const char* kAddress = "TarloIP";
inline constexpr const char* kName = "TarloName";
inline constexpr const char* kPort = "TarloPort";
inline constexpr const char* kLocal = "TarloLocal";
inline constexpr const char* kUseName = "TarloUseName";
inline constexpr const char* kConnect = "TarloConnect";
inline constexpr const char* kLabel = "TarloLabel";
inline constexpr const char* kInTake = "TarloInTake";
inline constexpr const char* kConnectAll = "ConnectAll";
inline constexpr const char* kAutoReconnect = "AutoReconnect";
inline constexpr const char* kLogFile = "LogFile";
inline constexpr const char* kHalfTakes = "HalfTakes";
inline constexpr const char* kShowFile = "ShowFile";
inline constexpr const char* kOscPort = "OscPort";
inline constexpr const char* kOscBind = "OscBind";
inline constexpr const char* kOscAllow = "OscAllow";
inline constexpr const char* kOscStopPeers = "OscStopPeers";
inline constexpr const char* kOscMotion = "OscMotion";
inline constexpr const char* kOscTcp = "OscTcp";
inline constexpr const char* kPad = "Pad";
inline constexpr const char* kPadDeadman = "PadDeadman";
inline constexpr const char* kPadStop = "PadStop";
inline constexpr const char* kPadAxis = "PadAxis";
inline constexpr const char* kPadDeadZone = "PadDeadZone";
inline constexpr const char* kFullScreen = "FullScreen";
inline constexpr const char* kZoom = "Zoom";
inline constexpr const char* kTheme = "Theme";
}  // namespace setting_keys

// The key of unit `unit` (index 0..9) for a per-unit prefix.
std::string UnitKey(const char* prefix, int unit);

template <typename Value>
using PerUnit = std::array<Value, protocol::kUnitCount>;

template <typename Value>
PerUnit<Value> EveryUnit(const Value& value) {
    PerUnit<Value> values;
    values.fill(value);
    return values;
}

// The console's settings, holding their defaults until a settings file is read. Per unit
// (index 0..9):
struct Settings {
    // TarloIP1..10: the address text; one that names no address is "0.0.0.0" or empty.
    PerUnit<std::string> addresses = EveryUnit<std::string>(kDefaultUnitAddress);
    // TarloName1..10: the host name.
    PerUnit<std::string> names = EveryUnit<std::string>(kDefaultUnitName);
    // TarloPort1..10: always 1 to 65535.
    PerUnit<std::int32_t> ports = EveryUnit<std::int32_t>(protocol::kDefaultPort);
    // TarloLocal1..10: the Local tick.
    PerUnit<bool> local = EveryUnit(false);
    // TarloUseName1..10: Use name ticked rather than Use IP.
    PerUnit<bool> useName = EveryUnit(false);
    // TarloConnect1..10: the unit is opened at start-up.
    PerUnit<bool> connectAtStart = EveryUnit(false);
    // TarloLabel1..10: the operator's name of the unit ("Crane A"), printable, at most
    // kUnitLabelLimit characters; empty for none.
    PerUnit<std::string> labels = EveryUnit<std::string>("");
    // TarloInTake1..10: the unit takes part in the takes.
    PerUnit<bool> inTake = EveryUnit(true);
    // For all units:
    // ConnectAll: every unit is opened at start-up.
    bool connectAll = false;
    // AutoReconnect: a unit whose link breaks is reopened without the operator.
    bool autoReconnect = true;
    // LogFile: the operator's log is also written to a file of the day.
    bool logFile = true;
    // HalfTakes: a unit refusing an All motion command the others took leaves them carrying on;
    // otherwise the console stops the whole take.
    bool halfTakes = false;
    // ShowFile: the show file opened at start-up, the last one opened or saved as; empty for
    // none.
    std::string showFile;
    // Show control over OSC:
    // OscPort: the UDP port it listens on, 0 to 65535; 0 leaves it off.
    std::int32_t oscPort = 0;
    // OscBind: the address asked to listen on.
    std::string oscBind = "127.0.0.1";
    // OscAllow: the IPv4 addresses, comma separated, whose messages are heard.
    std::string oscAllow = "127.0.0.1";
    // OscStopPeers: "address:port, ..." of the consoles every stop pressed here goes to.
    std::string oscStopPeers;
    // OscMotion: remote motion armed at start-up.
    bool oscMotion = false;
    // OscTcp: OSC over TCP too, on the port number of OscPort; stops go to the peers over it.
    bool oscTcp = false;
    // Jogging from a game controller:
    // Pad: game controllers are read.
    bool pad = true;
    // PadDeadman, PadStop: the names of the buttons that hold the jog and that stop everything,
    // PadAxis the name of the axis that sets the jog speed, as SDL names a game controller's.
    std::string padDeadman = "leftshoulder";
    std::string padStop = "b";
    std::string padAxis = "leftx";
    // PadDeadZone: the still share of the stick's travel round its centre, 0 to 90 percent.
    std::int32_t padDeadZone = 15;
    // The window:
    // FullScreen: the window fills its screen from the start.
    bool fullScreen = false;
    // Zoom: the layout's size in per cent of its own, 50 to 400; 0 draws it as large as the
    // window holds.
    std::int32_t zoom = kZoomToFit;
    // Theme: "Light" or "Dark" (the stage's), in any letter case.
    std::string theme = "Light";
};

// Whether the console opens the unit (index 0..9) when it starts, as if Open had been pressed.
bool OpensAtStartUp(const Settings& settings, int unit);

// The console's settings table, its rows pointing into `settings`, which must outlive it and
// stay where it is.
std::vector<SettingRow> MakeConsoleSettingsTable(Settings& settings);

// Fills `settings` from the defaults and then from the settings file at `path`; see
// LoadSettings for the result.
SettingsLoad LoadConsoleSettings(Reporter& reporter, Settings& settings,
                                 const std::string& path = kSettingsFileName,
                                 UnopenedSettingsFile unopened = UnopenedSettingsFile::Traced);

// What the console read at start-up, and from where: saving writes back there.
struct LoadedSettings {
    Settings values;
    SettingsLoad load;
    std::string path = kSettingsFileName;
};
LoadedSettings LoadConsoleSettingsFrom(
    Reporter& reporter, const std::string& path = kSettingsFileName,
    UnopenedSettingsFile unopened = UnopenedSettingsFile::Traced);

}  // namespace orvanta

#pragma once

#include <string>

#include "base/reporter.h"
#include "settings/setting_row.h"
#include "settings/settings_file_bytes.h"

namespace orvanta {

inline constexpr const char* kSettingsFileName = "MultiTarloApi.ini";
// How deep include lines may nest below the file that LoadSettings opens.
inline constexpr int kMaxIncludeDepth = 8;
// How many include files one read may open in all; it keeps files that include one another
// several times over from multiplying into millions of reads.
inline constexpr int kMaxIncludeFiles = 64;

// Stores every row's default text into its destination.
void ApplySettingDefaults(SettingsTable table);

// Applies the defaults, then reads the settings file at `path` (by default the bare name, so
// it is looked up in the working directory) and, in place of their include lines, the files it
// includes (paths relative to the working directory), storing each recognised value into its
// row. No read ever waits for a file, and the read takes no more bytes than `limits` allow: a
// file cut by a limit gives the lines before the cut. Returns the problem count of the file and
// its includes, held at 65535 once it gets there, or -1 when the file cannot be opened;
// problems only ever reach the trace.
int LoadSettings(Reporter& reporter, SettingsTable table,
                 const std::string& path = kSettingsFileName, SettingsReadLimits limits = {});

}  // namespace orvanta

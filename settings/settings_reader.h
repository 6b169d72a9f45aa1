#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/reporter.h"
#include "settings/setting_row.h"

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
// it is looked up in the working directory) and the files it includes. Returns the problem
// count, or -1 when the file cannot be opened; problems only ever reach the trace.
int LoadSettings(Reporter& reporter, SettingsTable table,
                 const std::string& path = kSettingsFileName);

// Reads an open settings file to its end, storing each recognised value into its row and
// reading included files (paths relative to the working directory) in their place. Returns
// the problem count of this file and its includes, held at 65535 once it gets there.
std::uint16_t ReadSettingsFile(Reporter& reporter, std::FILE* file, SettingsTable table,
                               const std::string& fileName);

}  // namespace orvanta

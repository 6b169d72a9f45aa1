#pragma once

#include <string>

#include "base/reporter.h"
#include "settings/setting_row.h"
#include "settings/settings_file_bytes.h"
#include "settings/settings_problems.h"

namespace orvanta {

inline constexpr const char* kSettingsFileName = "MultiTarloApi.ini";

// Stores every row's default text into its destination.
void ApplySettingDefaults(SettingsTable table);

// Applies the defaults, then reads the settings file at `path` (by default the bare name, so
// it is looked up in the working directory) and, in place of their include lines, the files it
// includes (paths relative to the working directory), storing each recognised value into its
// row. No read ever waits for a file, and the read takes no more bytes than `limits` allow: a
// file cut by a limit gives the lines before the cut. Problems are traced and returned with
// their files and lines; a file that cannot be opened leaves the defaults and is a problem as
// `unopened` says, or when it is no plain file (a FIFO, a device, a directory): a problem
// naming it.
SettingsLoad LoadSettings(Reporter& reporter, SettingsTable table,
                          const std::string& path = kSettingsFileName,
                          SettingsReadLimits limits = {},
                          UnopenedSettingsFile unopened = UnopenedSettingsFile::Traced);

}  // namespace orvanta

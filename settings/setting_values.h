#pragma once

#include <string>

#include "base/reporter.h"
#include "settings/setting_row.h"

namespace orvanta {

// The value a settings line stands for when it gives none, and the prefix that marks a value
// as blank.
inline constexpr const char* kNoEntryValue = "No Entry";

// Stores the row's default text into its destination by the rule of its type.
void ApplySettingDefault(const SettingRow& row);

// Stores a value read from a settings file under `key` into the row that key matched,
// tracing what the row's debug flag asks for. Returns false when the value is a problem: one
// the row's own check refuses (its refused text is stored instead), an invalid Boolean, an
// unrecognised integer, or an element index out of range.
bool StoreSettingValue(Reporter& reporter, const SettingRow& row, const std::string& key,
                       const std::string& value);

}  // namespace orvanta

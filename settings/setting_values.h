#pragma once

#include <optional>
#include <string>

#include "base/reporter.h"
#include "settings/setting_row.h"

namespace orvanta {

// Stores the row's default text into its destination by the rule of its type.
void ApplySettingDefault(const SettingRow& row);

// Stores a value read from a settings file under `key` into the row that key matched,
// tracing what the row's debug flag asks for. When the value is a problem, returns it as one
// sentence for the operator that names the key: a value the row's own check refuses (its
// refused text is stored instead), an invalid Boolean, an unrecognised integer, or an element
// index out of range.
std::optional<std::string> StoreSettingValue(Reporter& reporter, const SettingRow& row,
                                             const std::string& key, const std::string& value);

}  // namespace orvanta

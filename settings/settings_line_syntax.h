#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// The value a settings line stands for when it gives none, and the prefix that marks a value
// as blank.
inline constexpr const char* kNoEntryValue = "No Entry";

// A line starting with "*" cut as the reader cuts it, the views pointing into the line.
struct SettingLineParts {
    // Without the "*". It ends at the first key separator (line feed, "?", ";", ":", the double
    // quote, "!", "|", tab); blanks are no separators and stay in it.
    std::string_view key;
    // The piece after the key's separator: leading value separators (line feed, "?", ";", the
    // double quote, "!", "|") skipped, up to the next one. Blanks and tabs around it are kept.
    std::optional<std::string_view> valuePiece;
};

SettingLineParts SplitSettingLine(std::string_view line);

// Whether the key makes the line an include line: it begins with "include", any letter case.
bool IsIncludeKey(std::string_view key);

// The path of an include line: its value piece without leading blanks and tabs; trailing ones
// stay, as they may be part of a file name.
std::string IncludePath(const SettingLineParts& parts);

// The value piece without blanks and tabs around it.
std::string_view TrimmedValue(std::string_view piece);

// The value of a setting line: the trimmed value piece, or "No Entry" when there is none or
// it is empty.
std::string SettingValue(const SettingLineParts& parts);

bool IsNoEntry(std::string_view value);

}  // namespace orvanta

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvanta {

// The type code of a settings table row; it decides how a default and a file value are stored.
enum class SettingType : std::int32_t {
    SettingBool = 1,
    SettingInt = 2,
    SettingFloat = 3,
    SettingText = 4,
    SettingString = 5,
    SettingIntArray = 6,
    SettingFloatArray = 7,
    SettingBuffer = 8,
};

// Where a row's value goes. SettingText, SettingString and SettingBuffer all fill a string;
// the two array types fill the elements of a caller-owned array. A null pointer, or a kind
// that does not suit the row's type, leaves the row without a destination: nothing is stored.
using SettingDestination = std::variant<std::monostate, bool*, std::int32_t*, float*, std::string*,
                                        std::span<std::int32_t>, std::span<float>>;

// A SettingInt row matches at most this many value names.
inline constexpr std::size_t kMaxSettingValueNames = 20;

struct SettingRow {
    // Compared with the file's keys regardless of letter case.
    std::string name{};
    SettingType type = SettingType::SettingString;
    SettingDestination destination{};
    // Stored into the destination before any file is read.
    std::string defaultText{};
    // SettingInt only: a file value equal to the name at position i stores i.
    std::vector<std::string> valueNames{};
    // Traces every comparison and assignment the reader makes for this row.
    bool debug = false;
    // When set, tells why a file value does not suit the row, completing the sentence
    // "\"<value>\" ...", or gives nullptr when it suits. A value it refuses is a problem, and
    // `refusedText` is stored in its place.
    const char* (*valueProblem)(std::string_view value) = nullptr;
    std::string refusedText{};

    // The value names a SettingInt row uses, or the elements of an array row; 0 otherwise.
    int itemCount() const;
};

using SettingsTable = std::span<const SettingRow>;

}  // namespace orvanta

/*
 * Turns setting text into typed values and writes them through the destinations that table rows
 * point to. A row's default goes in first by one set of rules, then values from a file by another,
 * and the two differ for the same type. File values pass the row's own check before a switch on
 * its type picks the storing function. Problems go two ways: a trace to the reporter, and a
 * returned sentence that starts with the key. No state is kept here between calls; results live in
 * the caller's variables.
 */
#include "settings/setting_values.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/text_helpers.h"
#include "base/text_scan.h"
#include "settings/settings_line_syntax.h"

namespace orvanta {

namespace {

using text_scan::EqualsNoCase;
using text_scan::StartsWithNoCase;

using SettingProblem = std::optional<std::string>;

// The argument's type picks the destination kind, with no conversion: a bool reaches only a bool*,
// never an std::int32_t*. A null pointer or another kind makes this a silent no-op, so callers
// must pass exactly the row's type.
template <typename Value>
void Store(const SettingRow& row, Value value) {
    if (Value* const* target = std::get_if<Value*>(&row.destination); target && *target) {
        **target = std::move(value);
    }
}

template <typename Element>
void StoreElement(const SettingRow& row, std::size_t index, Element value) {
    // The bound is tested again against the span itself, so a row whose span holds another element
    // type, or is shorter than the index, is left alone.
    if (const auto* elements = std::get_if<std::span<Element>>(&row.destination);
        elements && index < elements->size()) {
        (*elements)[index] = value;
    }
}

template <typename Element>
void FillElements(const SettingRow& row, Element value) {
    if (const auto* elements = std::get_if<std::span<Element>>(&row.destination)) {
        std::fill(elements->begin(), elements->end(), value);
    }
}

// A default without any digit that reads as 0 (an empty text, "none") means "no limit".
float FloatDefault(std::string_view text) {
    const float value = text_scan::ScanFloat(text);
    // The digit test separates a written zero from text that is no number: "0" stays 0, while
    // "none" becomes infinity.
    if (value == 0.0f && std::none_of(text.begin(), text.end(), text_scan::IsDecimalDigit)) {
        return std::numeric_limits<float>::infinity();
    }
    return value;
}

SettingProblem StoreBoolValue(Reporter& reporter, const SettingRow& row, const std::string& key,
                              const std::string& value) {
    // Only the beginning is compared, in any letter case, so "True" and "TRUE ; on" both store
    // true. Anything else stores false, and only a value that doesn't start with FALSE is reported
    // as well.
    const bool isTrue = StartsWithNoCase(value, "TRUE");
    Store(row, isTrue);
    if (isTrue || StartsWithNoCase(value, "FALSE")) {
        return std::nullopt;
    }
    TracePrintf(reporter,
                "RESOURCE: Option \"%s\" for Boolean resource \"%s\" is not valid - assuming "
                "FALSE\n",
                value.c_str(), row.name.c_str());
    return key + ": \"" + value + "\" is neither TRUE nor FALSE - FALSE used";
}

std::string ValueNameList(const SettingRow& row) {
    std::string names;
    for (int i = 0; i < row.itemCount(); ++i) {
        names += (i == 0 ? "" : ", ") + row.valueNames[i];
    }
    return names;
}

void TraceUnrecognisedInt(Reporter& reporter, const SettingRow& row, const std::string& value) {
    TracePrintf(reporter, "RESOURCE: Option \"%s\" for resource \"%s\" not recognised\n",
                value.c_str(), row.name.c_str());
    TracePrintf(reporter, "Valid resources are: ");
    for (int i = 0; i < row.itemCount(); ++i) {
        TracePrintf(reporter, " \"%s\", ", row.valueNames[i].c_str());
    }
    TracePrintf(reporter, "\n");
}

SettingProblem StoreIntValue(Reporter& reporter, const SettingRow& row, const std::string& key,
                             const std::string& value) {
    // Names are tried before numbers. With the names "Light" and "Dark", "dark" stores 1; a name
    // that looks like a number would win over its numeric reading.
    for (int i = 0; i < row.itemCount(); ++i) {
        if (EqualsNoCase(value, row.valueNames[i])) {
            Store(row, std::int32_t{i});
            return std::nullopt;
        }
    }
    // The scan gives 0 both for a real zero and for text it can't read, so the first character
    // decides: "0" is stored as it is, "true" becomes 1, "false" stays 0, and "abc" is reported
    // with 0 stored.
    std::int32_t number = text_scan::ScanDecimal(value);
    // A 0 that was not written as a number is either a Boolean word or a mistake.
    if (number == 0 && !value.starts_with('0')) {
        if (EqualsNoCase(value, "true")) {
            number = 1;
        } else if (!EqualsNoCase(value, "false")) {
            Store(row, std::int32_t{0});
            TraceUnrecognisedInt(reporter, row, value);
            const std::string expected =
                row.itemCount() == 0 ? "a number" : "a number or one of " + ValueNameList(row);
            return key + ": \"" + value + "\" is not " + expected + " - 0 used";
        }
    }
    Store(row, number);
    return std::nullopt;
}

void StoreStringValue(Reporter& reporter, const SettingRow& row, const std::string& key,
                      const std::string& value) {
    // Traced before the store, so it shows the value being replaced, or an empty text when the row
    // has no string destination.
    if (row.debug) {
        std::string* const* target = std::get_if<std::string*>(&row.destination);
        const std::string current = (target && *target) ? **target : std::string();
        TracePrintf(reporter, "Res Debug CString %s is %s\n", key.c_str(), current.c_str());
    }
    Store(row, IsNoEntry(value) ? std::string() : value);
}

// The element an indexed key ("Gain3" for the row "Gain") selects. An index outside the
// row's elements, however many digits it has, selects none.
SettingProblem StoreElementValue(Reporter& reporter, const SettingRow& row, const std::string& key,
                                 const std::string& value) {
    // Relies on the key starting with the row's name, which the caller's matching must ensure: the
    // name's length alone marks where the index begins, and substr throws for a shorter key.
    const text_scan::DigitRun index =
        text_scan::ReadDigits(std::string_view(key).substr(row.name.size()));
    const auto count = static_cast<std::uint64_t>(row.itemCount());
    // Indexes count from 0, so a row of 4 elements takes 0 to 3 and refuses 4. A saturated index
    // is refused whatever its value, since its digits no longer give the true number.
    if (index.saturated || index.value >= count) {
        // Clamped to 2147483647 because the messages print it with %d; the comparison above uses
        // the full width.
        const auto shownIndex = static_cast<int>(
            std::min<std::uint64_t>(index.value, std::numeric_limits<std::int32_t>::max()));
        TracePrintf(reporter, "RESOURCE: For resource %s, index %d was too high max %d\n",
                    key.c_str(), shownIndex, row.itemCount());
        return FormatBounded("%s: index %d is too high - it has %d elements", key.c_str(),
                             shownIndex, row.itemCount());
    }
    if (row.type == SettingType::SettingIntArray) {
        StoreElement(row, index.value, text_scan::ScanDecimal(value));
    } else {
        StoreElement(row, index.value, text_scan::ScanFloat(value));
    }
    return std::nullopt;
}

SettingProblem StoreValueByType(Reporter& reporter, const SettingRow& row, const std::string& key,
                                const std::string& value) {
    switch (row.type) {
        case SettingType::SettingBool:
            return StoreBoolValue(reporter, row, key, value);
        case SettingType::SettingInt:
            return StoreIntValue(reporter, row, key, value);
        case SettingType::SettingFloat:
            // A blank entry leaves the float as it was, normally its default, where a
            // SettingString would be emptied.
            if (!IsNoEntry(value)) {
                Store(row, text_scan::ScanFloat(value));
            }
            return std::nullopt;
        case SettingType::SettingText:
            // A SettingText keeps its default; the file cannot change it.
            return std::nullopt;
        case SettingType::SettingString:
            StoreStringValue(reporter, row, key, value);
            return std::nullopt;
        case SettingType::SettingIntArray:
        case SettingType::SettingFloatArray:
            return StoreElementValue(reporter, row, key, value);
        case SettingType::SettingBuffer:
            // Stored exactly as read, without the blank-entry rule that SettingString applies.
            Store(row, value);
            return std::nullopt;
    }
    // Reached only by a type code outside the enumerators; nothing is stored or reported.
    return std::nullopt;
}

}  // namespace

// Meant to run before file values are stored, since it overwrites the destination. Defaults aren't
// checked by valueProblem and nothing is reported.
void ApplySettingDefault(const SettingRow& row) {
    switch (row.type) {
        case SettingType::SettingBool:
            Store(row, StartsWithNoCase(row.defaultText, "TRUE"));
            break;
        case SettingType::SettingInt:
            // Value names aren't looked up here, so a default is given as a number: "1", not
            // "Dark".
            Store(row, text_scan::ScanDecimal(row.defaultText));
            break;
        case SettingType::SettingFloat:
            Store(row, FloatDefault(row.defaultText));
            break;
        case SettingType::SettingText:
        case SettingType::SettingString:
        case SettingType::SettingBuffer:
            Store(row, row.defaultText);
            break;
        // The elements keep what the caller put in them; the row's default text isn't used.
        case SettingType::SettingIntArray:
            break;
        case SettingType::SettingFloatArray:
            FillElements(row, FloatDefault(row.defaultText));
            break;
    }
}

std::optional<std::string> StoreSettingValue(Reporter& reporter, const SettingRow& row,
                                             const std::string& key, const std::string& value) {
    // Only a trace: a blank value still goes through the check and the rule of its type below.
    if (IsNoEntry(value)) {
        TracePrintf(reporter, "Blank resource %s  file res %s \n", row.name.c_str(), key.c_str());
    }
    if (row.debug) {
        TracePrintf(reporter, "Setting resource %s to value %s\n", row.name.c_str(), value.c_str());
    }
    if (const char* problem = row.valueProblem ? row.valueProblem(value) : nullptr) {
        TracePrintf(reporter, "RESOURCE: Value \"%s\" for resource \"%s\" %s - %s used\n",
                    value.c_str(), row.name.c_str(), problem, row.refusedText.c_str());
        // The refused text skips valueProblem, and the result of this store isn't used, so the
        // operator gets one sentence, about the value in the file. For a refused text of "0" it
        // ends in "- 0 used", for an empty one in "- left empty".
        StoreValueByType(reporter, row, key, row.refusedText);
        const std::string instead =
            row.refusedText.empty() ? "left empty" : row.refusedText + " used";
        return key + ": \"" + value + "\" " + problem + " - " + instead;
    }
    return StoreValueByType(reporter, row, key, value);
}

}  // namespace orvanta

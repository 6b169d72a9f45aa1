#include "settings/settings_line_syntax.h"

#include <algorithm>

#include "base/text_scan.h"

namespace orvanta {

namespace {

// The colon and the tab end a key but may stand inside a value (a drive-letter path).
constexpr std::string_view kKeySeparators = "\n?;:\"!|\t";
constexpr std::string_view kValueSeparators = "\n?;\"!|";
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kIncludeKey = "include";

// Cuts a line into pieces the way strtok does: each piece first skips the separators it is
// given, then runs up to the next one, and the separator that ends it is used up.
class LinePieces {
public:
    explicit LinePieces(std::string_view line) : rest_(line) {}

    std::optional<std::string_view> next(std::string_view separators) {
        const std::size_t start = rest_.find_first_not_of(separators);
        if (start == std::string_view::npos) {
            rest_ = rest_.substr(rest_.size());
            return std::nullopt;
        }
        rest_.remove_prefix(start);
        const std::size_t end = std::min(rest_.find_first_of(separators), rest_.size());
        const std::string_view piece = rest_.substr(0, end);
        rest_.remove_prefix(std::min(end + 1, rest_.size()));
        return piece;
    }

private:
    std::string_view rest_;
};

std::string_view WithoutLeadingBlanks(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(kBlanks), text.size()));
}

}  // namespace

SettingLineParts SplitSettingLine(std::string_view line) {
    LinePieces pieces(line);
    // The line starts with "*", which is no separator, so there is always a first piece.
    const std::string_view key = pieces.next(kKeySeparators)->substr(1);
    return {key, pieces.next(kValueSeparators)};
}

bool IsIncludeKey(std::string_view key) {
    return text_scan::StartsWithNoCase(key, kIncludeKey);
}

std::string IncludePath(const SettingLineParts& parts) {
    return std::string(WithoutLeadingBlanks(parts.valuePiece.value_or("")));
}

std::string_view TrimmedValue(std::string_view piece) {
    piece = WithoutLeadingBlanks(piece);
    return piece.substr(0, piece.find_last_not_of(kBlanks) + 1);
}

std::string SettingValue(const SettingLineParts& parts) {
    const std::string_view value = TrimmedValue(parts.valuePiece.value_or(""));
    return value.empty() ? std::string(kNoEntryValue) : std::string(value);
}

bool IsNoEntry(std::string_view value) {
    return text_scan::StartsWithNoCase(value, kNoEntryValue);
}

}  // namespace orvanta

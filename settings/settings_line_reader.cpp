#include "settings/settings_line_reader.h"

#include <algorithm>

namespace orvanta {

namespace {

bool EndsRawLine(char c) {
    return c == '\r' || c == '\n' || c == kEndOfSettingsByte;
}

}  // namespace

void SettingsLineReader::skipLineEnds() {
    while (!rest_.empty() && (rest_.front() == '\r' || rest_.front() == '\n')) {
        // CR LF is one line end.
        if (rest_.front() == '\n' || !rest_.substr(1).starts_with('\n')) {
            ++lineNumber_;
        }
        rest_.remove_prefix(1);
    }
}

// One line as the file holds it, comments included.
bool SettingsLineReader::readRawLine(SettingsLine& line) {
    skipLineEnds();
    if (rest_.empty()) {
        return false;
    }
    if (rest_.front() == kEndOfSettingsByte) {
        endByteLine_ = lineNumber_;
        return false;
    }
    const std::size_t length = std::min<std::size_t>(
        std::find_if(rest_.begin(), rest_.end(), EndsRawLine) - rest_.begin(), kSettingsLineLimit);
    line.whole = rest_.substr(0, length);
    line.text = line.whole.substr(0, line.whole.find('\0'));
    line.number = lineNumber_;
    rest_.remove_prefix(length);
    // Never read as a line of its own: the tail of a long comment could be a setting.
    const std::size_t rest = std::find_if(rest_.begin(), rest_.end(), EndsRawLine) - rest_.begin();
    line.cut = rest > 0;
    line.skipped = rest_.substr(0, rest);
    rest_.remove_prefix(rest);
    return true;
}

bool SettingsLineReader::ReadSettingsLine(SettingsLine& line) {
    SettingsLine next;
    do {
        if (!readRawLine(next)) {
            return false;
        }
    } while (next.whole.starts_with('#'));
    line = next;
    return true;
}

}  // namespace orvanta

#include "settings/settings_line_reader.h"

namespace orvanta {

namespace {

// A byte of this value ends a settings file wherever it stands, even inside a line.
constexpr int kEndOfSettingsByte = 255;

bool IsLineEnd(int c) {
    return c == '\r' || c == '\n';
}

int ReadFirstCharacterOfLine(std::FILE* file) {
    int c = std::fgetc(file);
    while (IsLineEnd(c)) {
        c = std::fgetc(file);
    }
    return c;
}

// One line as the file holds it, comments included.
void ReadRawLine(std::FILE* file, SettingsLineBuffer& line, std::size_t& length) {
    length = 0;
    for (int c = ReadFirstCharacterOfLine(file);; c = std::fgetc(file)) {
        if (c == EOF || c == kEndOfSettingsByte) {
            // Put the end byte back so that every later read stops at it too.
            if (c == kEndOfSettingsByte) {
                std::ungetc(c, file);
            }
            line[length] = '\0';
            return;
        }
        line[length++] = static_cast<char>(c);
        if (IsLineEnd(c) || length == line.size()) {
            line[--length] = '\0';
            return;
        }
    }
}

}  // namespace

bool ReadSettingsLine(std::FILE* file, SettingsLineBuffer& line, std::size_t& length) {
    do {
        ReadRawLine(file, line, length);
    } while (length > 0 && line[0] == '#');
    return length > 0;
}

}  // namespace orvanta

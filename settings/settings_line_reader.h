#pragma once

#include <cstddef>
#include <string_view>

namespace orvanta {

// A settings line keeps at most this many characters.
inline constexpr std::size_t kSettingsLineLimit = 255;
// A byte of this value ends a settings file wherever it stands, even inside a line.
inline constexpr char kEndOfSettingsByte = '\xff';

struct SettingsLine {
    // The characters as the reader takes them: at most 255, up to the first NUL byte.
    std::string_view text;
    // Every character kept, NUL bytes included.
    std::string_view whole;
    // The line had more than 255 characters; the rest was skipped.
    bool cut = false;
    // The characters of a cut line after its first 255, up to its line end.
    std::string_view skipped;
    // Counted from 1 over every line end of the file (CR LF, CR alone or LF alone), blank and
    // comment lines included.
    int number = 0;
};

// Cuts the bytes of a settings file into lines.
class SettingsLineReader {
public:
    explicit SettingsLineReader(std::string_view bytes) : rest_(bytes) {}

    // Reads the next line. Blank lines and comment lines (first character "#") are skipped. A
    // longer line keeps its first 255 characters and is marked cut; the rest of it is skipped.
    // The end of the bytes or a byte of value 255 ends the file; then the result is false and
    // `line` is left as it was.
    bool ReadSettingsLine(SettingsLine& line);

    // The line, counted as `SettingsLine::number` is, on which a byte 255 ended the file; 0
    // while none has.
    int endByteLine() const { return endByteLine_; }

private:
    void skipLineEnds();
    bool readRawLine(SettingsLine& line);

    std::string_view rest_;
    int lineNumber_ = 1;
    int endByteLine_ = 0;
};

}  // namespace orvanta

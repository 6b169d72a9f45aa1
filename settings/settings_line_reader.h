#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

namespace orvanta {

// A settings line is read into this many bytes, so it keeps at most 255 characters.
inline constexpr std::size_t kSettingsLineBufferSize = 256;
using SettingsLineBuffer = std::array<char, kSettingsLineBufferSize>;

// Reads the next line of a settings file into `line`, terminated, and sets `length` to the
// characters it kept. Blank lines and comment lines (first character "#") are skipped. A
// longer line keeps its first 255 characters, loses the 256th, and the rest is read as the
// next line. The end of the file or a byte of value 255 ends the file; then the result is
// false with `length` 0.
bool ReadSettingsLine(std::FILE* file, SettingsLineBuffer& line, std::size_t& length);

}  // namespace orvanta

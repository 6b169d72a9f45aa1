#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta::ui {

// The console's texts are 8-bit. A text whose bytes are valid UTF-8 reads as UTF-8; any other
// (a host name written in an 8-bit code page, say) reads as Latin-1, so every byte shows as a
// character of its own and none as a replacement character.
QString FromConsoleText(std::string_view text);

// How a console text's bytes read: UTF-8 when they are valid UTF-8, Latin-1 otherwise.
enum class TextEncoding { Utf8, Latin1 };
TextEncoding EncodingOf(std::string_view text);

// A text as a console text in `encoding`: UTF-8 for what the operator types. A character
// Latin-1 cannot hold becomes '?'.
std::string ToConsoleText(const QString& text, TextEncoding encoding = TextEncoding::Utf8);

// The longest start of `text` of at most `limit` bytes; a UTF-8 text is never cut inside a
// character.
std::string_view CutConsoleText(std::string_view text, std::size_t limit);

}  // namespace orvanta::ui

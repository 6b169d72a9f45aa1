#pragma once

#include <QLineEdit>
#include <cstddef>
#include <string>
#include <string_view>

#include "ui/console_text.h"

namespace orvanta::ui {

// A unit's host name box on the Connection page. It keeps at most `byteLimit` bytes of console
// text, the name an Open uses, so what it shows is the whole name the unit is opened by. The
// box keeps the encoding of the name it was given: a name that is no UTF-8 is shown and handed
// back as Latin-1, byte for byte, and takes only Latin-1 characters; any other name is UTF-8.
class HostNameBox : public QLineEdit {
public:
    explicit HostNameBox(std::size_t byteLimit, QWidget* parent = nullptr);

    // Shows `name`, cut to the limit without splitting a character.
    void showName(std::string_view name);
    // The name the box holds, as a console text.
    std::string consoleText() const { return ToConsoleText(text(), encoding_); }

private:
    std::size_t byteLimit_;
    TextEncoding encoding_ = TextEncoding::Utf8;
};

}  // namespace orvanta::ui

#pragma once

#include <QLineEdit>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta::ui {

// A unit's host name box on the Connection page. It keeps at most `byteLimit` bytes of console
// text, the name an Open uses, so what it shows is the whole name the unit is opened by. A name
// it was given is handed back in the bytes it came in, even when they are no UTF-8; what the
// operator types is UTF-8.
class HostNameBox : public QLineEdit {
public:
    explicit HostNameBox(std::size_t byteLimit, QWidget* parent = nullptr);

    // Shows `name`, cut to the limit without splitting a character.
    void showName(std::string_view name);
    // The name the box holds, as a console text.
    std::string consoleText() const;

private:
    std::size_t byteLimit_;
    std::string shownBytes_;
    QString shownText_;
};

}  // namespace orvanta::ui

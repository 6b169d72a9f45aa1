#include "ui/host_name_box.h"

#include <QValidator>

#include "ui/console_text.h"

namespace orvanta::ui {

namespace {

// Refuses an edit that would make the box's console text longer than the limit.
class ByteLimit : public QValidator {
public:
    ByteLimit(std::size_t limit, QObject* parent) : QValidator(parent), limit_(limit) {}

    State validate(QString& input, int&) const override {
        return ToConsoleText(input).size() <= limit_ ? Acceptable : Invalid;
    }

private:
    std::size_t limit_;
};

}  // namespace

HostNameBox::HostNameBox(std::size_t byteLimit, QWidget* parent)
    : QLineEdit(parent), byteLimit_(byteLimit) {
    setMaxLength(static_cast<int>(byteLimit));
    setValidator(new ByteLimit(byteLimit, this));
}

void HostNameBox::showName(std::string_view name) {
    shownBytes_ = std::string(CutConsoleText(name, byteLimit_));
    shownText_ = FromConsoleText(shownBytes_);
    setText(shownText_);
}

std::string HostNameBox::consoleText() const {
    return text() == shownText_ ? shownBytes_ : ToConsoleText(text());
}

}  // namespace orvanta::ui

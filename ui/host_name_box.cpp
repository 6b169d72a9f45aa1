#include "ui/host_name_box.h"

#include <QValidator>
#include <algorithm>

namespace orvanta::ui {

namespace {

// Refuses an edit that would make the box's console text longer than the limit, or that its
// encoding cannot hold.
class NameLimit : public QValidator {
public:
    NameLimit(std::size_t limit, const TextEncoding& encoding, QObject* parent)
        : QValidator(parent), limit_(limit), encoding_(encoding) {}

    State validate(QString& input, int&) const override {
        const bool holdable =
            encoding_ == TextEncoding::Utf8 ||
            std::all_of(input.cbegin(), input.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
        return holdable && ToConsoleText(input, encoding_).size() <= limit_ ? Acceptable : Invalid;
    }

private:
    std::size_t limit_;
    const TextEncoding& encoding_;
};

}  // namespace

HostNameBox::HostNameBox(std::size_t byteLimit, QWidget* parent)
    : QLineEdit(parent), byteLimit_(byteLimit) {
    setMaxLength(static_cast<int>(byteLimit));
    setValidator(new NameLimit(byteLimit, encoding_, this));
}

void HostNameBox::showName(std::string_view name) {
    const std::string_view cut = CutConsoleText(name, byteLimit_);
    encoding_ = EncodingOf(cut);
    setText(FromConsoleText(cut));
}

}  // namespace orvanta::ui

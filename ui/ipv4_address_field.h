#pragma once

#include <QLineEdit>
#include <QValidator>
#include <cstdint>

namespace orvanta::ui {

// What an address field takes while it is typed: up to four dot-separated parts of 0 to 255,
// each possibly empty, written without leading zeros. Anything else is refused.
class PartialAddressValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& text, int& position) const override;
};

// A dotted IPv4 address field. Every change of its text but the program's own is reported, as
// typed or as set by an assistive tool; addresses the program shows (127.0.0.1 while Local is
// ticked) are not taken as the operator's address.
class Ipv4AddressField : public QLineEdit {
    Q_OBJECT
public:
    explicit Ipv4AddressField(QWidget* parent = nullptr);

    void showAddress(std::uint32_t address);
    // The address the field holds; missing parts read as 0.
    std::uint32_t address() const;

signals:
    void addressEdited(std::uint32_t address);

private:
    bool showing_ = false;
};

}  // namespace orvanta::ui

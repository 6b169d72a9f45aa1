/*
 * Turns dotted text into a 32-bit address and back while the operator types. The validator refuses
 * text that could not become an address, each remaining text change emits the parsed value, and
 * showAddress raises showing_ around its own setText to stay silent.
 */
#include "ui/ipv4_address_field.h"

#include <QStringList>

#include "unitlink/unit_network.h"

namespace orvanta::ui {

namespace {

constexpr int kAddressParts = 4;
constexpr int kLargestPart = 255;

bool IsAddressPart(const QString& part) {
    if (part.isEmpty()) {
        return true;
    }
    // The length check comes before toInt, so the number is at most 999; "0" passes, "01" does
    // not.
    if (part.size() > 3 || (part.size() > 1 && part.front() == QLatin1Char('0'))) {
        return false;
    }
    for (const QChar digit : part) {
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9')) {
            return false;
        }
    }
    return part.toInt() <= kLargestPart;
}

}  // namespace

// Checked by hand rather than by a regular expression: compiling one cost the window's start-up
// more than all the checks it ever makes.
QValidator::State PartialAddressValidator::validate(QString& text, int& /*position*/) const {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > kAddressParts) {
        return Invalid;
    }
    for (const QString& part : parts) {
        if (!IsAddressPart(part)) {
            return Invalid;
        }
    }
    // Partial text counts as Acceptable too, since address() reads the gaps as 0.
    return Acceptable;
}

Ipv4AddressField::Ipv4AddressField(QWidget* parent) : QLineEdit(parent) {
    setValidator(new PartialAddressValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!showing_) {
            emit addressEdited(address());
        }
    });
}

void Ipv4AddressField::showAddress(std::uint32_t address) {
    showing_ = true;
    setText(QString::fromStdString(DottedAddress(address)));
    showing_ = false;
}

std::uint32_t Ipv4AddressField::address() const {
    const QStringList parts = text().split(QLatin1Char('.'));
    std::uint32_t address = 0;
    for (int index = 0; index < 4; ++index) {
        const std::uint32_t part = index < parts.size() ? parts[index].toUInt() : 0;
        // First part ends up highest: "10.1" gives 10, 1, 0, 0, hence 0x0A010000.
        address = (address << 8) | (part & 0xFFu);
    }
    return address;
}

}  // namespace orvanta::ui

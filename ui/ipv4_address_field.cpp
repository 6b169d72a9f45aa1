#include "ui/ipv4_address_field.h"

#include <QRegularExpressionValidator>
#include <QStringList>

#include "unitlink/unit_network.h"

namespace orvanta::ui {

namespace {

// What an address field takes while it is typed: up to four parts of 0..255, each possibly
// empty. One expression for every field, so it is compiled once, not once per field.
const QRegularExpression& PartialAddress() {
    static const QRegularExpression pattern = [] {
        const QString part = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])?");
        return QRegularExpression(QStringLiteral("^%1(\\.%1){0,3}$").arg(part));
    }();
    return pattern;
}

}  // namespace

Ipv4AddressField::Ipv4AddressField(QWidget* parent) : QLineEdit(parent) {
    setValidator(new QRegularExpressionValidator(PartialAddress(), this));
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
        address = (address << 8) | (part & 0xFFu);
    }
    return address;
}

}  // namespace orvanta::ui

#include "ui/ipv4_address_field.h"

#include <QRegularExpressionValidator>
#include <QStringList>

#include "unitlink/unit_network.h"

namespace orvanta::ui {

Ipv4AddressField::Ipv4AddressField(QWidget* parent) : QLineEdit(parent) {
    const QString part = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])?");
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^%1(\\.%1){0,3}$").arg(part)), this));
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

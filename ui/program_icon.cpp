#include "ui/program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvanta::ui {

namespace {

QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);

    // Base plate and arm of the rig.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2b, 0x3a, 0x55));
    painter.drawRoundedRect(QRectF(3, 25, 26, 4), 1.5, 1.5);
    painter.setPen(QPen(QColor(0x2b, 0x3a, 0x55), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9, 25), QPointF(15, 13));

    // Camera body and lens.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe0, 0x7a, 0x1f));
    painter.drawRoundedRect(QRectF(11, 5, 16, 10), 2, 2);
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    painter.drawEllipse(QPointF(19, 10), 3.2, 3.2);
    painter.setBrush(QColor(0x9f, 0xc6, 0xf0));
    painter.drawEllipse(QPointF(19, 10), 1.4, 1.4);
    return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        icon.addPixmap(DrawIcon(size));
    }
    return icon;
}

}  // namespace orvanta::ui

#include "ui/group_frame.h"

#include <qdrawutil.h>

#include <QPainter>
#include <QStyle>

namespace orvanta::ui {

namespace {

// Blank on each side of the caption where it breaks the frame line, in pixels.
constexpr int kCaptionGap = 2;

}  // namespace

GroupFrame::GroupFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

QRect GroupFrame::frameRect() const {
    return rect().adjusted(0, fontMetrics().height() / 2, 0, 0);
}

QRect GroupFrame::captionRect() const {
    const QFontMetrics metrics = fontMetrics();
    // The caption starts one average character in from the frame's left edge.
    const int left = metrics.averageCharWidth();
    const int width = metrics.horizontalAdvance(title()) + 2 * kCaptionGap;
    return QRect(left, 0, qMin(width, rect().width() - 2 * left), metrics.height());
}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect caption = captionRect();
    painter.save();
    painter.setClipRegion(QRegion(rect()).subtracted(caption));
    // Etched: a dark line with a light one beside it, as a sunken shade of width 1.
    qDrawShadeRect(&painter, frameRect(), palette(), true, 1, 0);
    painter.restore();
    style()->drawItemText(&painter, caption, Qt::AlignCenter | Qt::TextSingleLine, palette(),
                          isEnabled(), title(), QPalette::WindowText);
}

}  // namespace orvanta::ui

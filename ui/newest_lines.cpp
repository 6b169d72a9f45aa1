#include "ui/newest_lines.h"

#include <QFontMetrics>
#include <algorithm>
#include <climits>
#include <cmath>

namespace orvanta::ui {

NewestLines::NewestLines(const QFont& font, const QString& accessibleName, int roomInLines)
    : room_(roomInLines) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAccessibleName(accessibleName);
    setContentsMargins(kMargin, 1, kMargin, 1);
    // The bar shares its width by the stretch of its parts, never by the length of a text, and
    // keeps the room's height whatever is shown.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setLineFont(font);
}

int NewestLines::heightFor(const QFont& font, int roomInLines) {
    // As high as the label measures that many lines of its own.
    const QString lines = QStringLiteral("X\n").repeated(roomInLines - 1) + QStringLiteral("X");
    return QFontMetrics(font).boundingRect(QRect(0, 0, 1000, 1000), 0, lines).height() + 2;
}

void NewestLines::setLineFont(const QFont& font) {
    setFont(font);
    setFixedHeight(heightFor(font, room_));
    fit();
}

void NewestLines::showTexts(const QStringList& newestFirst, Order order) {
    // The bar is drawn afresh at every poll tick, mostly with the texts it already shows.
    if (newestFirst == newestFirst_ && order == order_) {
        return;
    }
    newestFirst_ = newestFirst;
    order_ = order;
    QStringList chronological = newestFirst;
    std::reverse(chronological.begin(), chronological.end());
    setToolTip((order == Order::NewestFirst ? newestFirst : chronological).join(QLatin1Char('\n')));
    fit();
}

void NewestLines::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

// Lines the text takes at the label's width; one each before the label has been laid out.
int NewestLines::linesOf(const QString& text) const {
    const int width = contentsRect().width();
    if (width <= 0) {
        return 1;
    }
    const QFontMetricsF metrics(font());
    const QRectF wrapped =
        metrics.boundingRect(QRectF(0, 0, width, INT_MAX / 2), Qt::TextWordWrap, text);
    return std::max(1, static_cast<int>(std::lround(wrapped.height() / metrics.lineSpacing())));
}

// How many of the newest texts `room` lines hold; always the newest.
int NewestLines::countFitting(int room) const {
    int used = 0;
    int count = 0;
    for (const QString& text : newestFirst_) {
        used += linesOf(text);
        if (count > 0 && used > room) {
            break;
        }
        ++count;
    }
    return count;
}

void NewestLines::fit() {
    QStringList lines = newestFirst_.mid(0, countFitting(room_));
    if (order_ == Order::OldestFirst) {
        std::reverse(lines.begin(), lines.end());
    }
    const QString text = lines.join(QLatin1Char('\n'));
    if (QLabel::text() != text) {
        setText(text);
        setAccessibleDescription(text);
    }
}

}  // namespace orvanta::ui

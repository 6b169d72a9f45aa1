#include "ui/dialog_units.h"

#include <QFontMetrics>

namespace orvanta::ui {

namespace {

// The dialog manager's way of measuring a font's average character width.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

QFont DialogFont() {
    QFont font("Liberation Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average over 52 letters, rounded to the nearest pixel.
    baseWidth_ = (metrics.horizontalAdvance(QString::fromLatin1(kAlphabet)) / 26 + 1) / 2;
    baseHeight_ = metrics.height();
}

int DialogUnits::xToPixels(int x) const {
    return (x * baseWidth_ + 2) / 4;
}

int DialogUnits::yToPixels(int y) const {
    return (y * baseHeight_ + 4) / 8;
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const {
    const int left = xToPixels(x);
    const int top = yToPixels(y);
    return QRect(left, top, xToPixels(x + width) - left, yToPixels(y + height) - top);
}

QSize DialogUnits::toPixels(int width, int height) const {
    return QSize(xToPixels(width), yToPixels(height));
}

}  // namespace orvanta::ui

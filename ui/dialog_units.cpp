/*
 * Turns dialog units into pixels. A DialogUnits takes its two scales from a font's metrics, and
 * the widened or heightened copies only ever raise one of them. SetWindowUnits keeps a window's
 * units as dynamic properties, which LayoutUnits reads back through any widget in that window, so
 * they must be set before its controls are laid out.
 */
#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace orvanta::ui {

namespace {

// The dialog manager's way of measuring a font's average character width.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr const char* kXUnitProperty = "orvantaXUnit";
constexpr const char* kYUnitProperty = "orvantaYUnit";

// Halves go up, for negatives too: 2.5 gives 3 and -2.5 gives -2.
int Rounded(double pixels) {
    return static_cast<int>(std::floor(pixels + 0.5));
}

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
    const int baseWidth = (metrics.horizontalAdvance(QString::fromLatin1(kAlphabet)) / 26 + 1) / 2;
    // An alphabet 312 pixels wide gives 312 / 26 = 12, then (12 + 1) / 2 = 6, so 1.5 pixels a
    // unit.
    xScale_ = baseWidth / 4.0;
    yScale_ = metrics.height() / 8.0;
}

DialogUnits DialogUnits::widenedTo(double pixelsPerUnit) const {
    DialogUnits widened = *this;
    widened.xScale_ = std::max(xScale_, pixelsPerUnit);
    return widened;
}

DialogUnits DialogUnits::heightenedTo(double pixelsPerUnit) const {
    DialogUnits heightened = *this;
    heightened.yScale_ = std::max(yScale_, pixelsPerUnit);
    return heightened;
}

int DialogUnits::xToPixels(int x) const {
    return Rounded(x * xScale_);
}

int DialogUnits::yToPixels(int y) const {
    return Rounded(y * yScale_);
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const {
    const int left = xToPixels(x);
    const int top = yToPixels(y);
    // The size is the distance between rounded edges, so neighbours sharing an edge meet without
    // gap or overlap: at 1.5 pixels a unit, x 1 and width 1 run from 2 to 3, one pixel wide.
    return QRect(left, top, xToPixels(x + width) - left, yToPixels(y + height) - top);
}

QRect DialogUnits::toPixels(const QRect& dialogUnits) const {
    return toPixels(dialogUnits.x(), dialogUnits.y(), dialogUnits.width(), dialogUnits.height());
}

QSize DialogUnits::toPixels(int width, int height) const {
    return QSize(xToPixels(width), yToPixels(height));
}

DialogUnits LayoutUnits(const QWidget& widget) {
    const QWidget* window = widget.window();
    // A property never set reads as 0, which leaves the font's own unit in force.
    return DialogUnits(widget.font())
        .widenedTo(window->property(kXUnitProperty).toDouble())
        .heightenedTo(window->property(kYUnitProperty).toDouble());
}

void SetWindowUnits(QWidget& window, double pixelsPerXUnit, double pixelsPerYUnit) {
    window.setProperty(kXUnitProperty, pixelsPerXUnit);
    window.setProperty(kYUnitProperty, pixelsPerYUnit);
}

}  // namespace orvanta::ui

#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace orvanta::ui {

// The font every dialog is laid out in; the layouts are in dialog units of this font.
QFont DialogFont();

// Converts dialog-unit rectangles to pixels with a font's base units: one horizontal unit is a
// quarter of the font's average character width, one vertical unit an eighth of its height. A
// window wider than its layout at its font widens the horizontal unit alone (`widenedTo`), so
// the columns fill its width, and a window taller than it heightens the vertical unit alone
// (`heightenedTo`), the texts keeping the font's size.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    // The same units with `pixelsPerUnit` pixels to a horizontal unit, where that is wider.
    DialogUnits widenedTo(double pixelsPerUnit) const;
    // The same units with `pixelsPerUnit` pixels to a vertical unit, where that is higher.
    DialogUnits heightenedTo(double pixelsPerUnit) const;

    QRect toPixels(int x, int y, int width, int height) const;
    QRect toPixels(const QRect& dialogUnits) const;
    QSize toPixels(int width, int height) const;
    int xToPixels(int x) const;
    int yToPixels(int y) const;
    double pixelsPerXUnit() const { return xScale_; }
    double pixelsPerYUnit() const { return yScale_; }

private:
    double xScale_;
    double yScale_;
};

// The units the controls of `widget` are laid out in: its font's, widened and heightened to the
// units its window was given (SetWindowUnits).
DialogUnits LayoutUnits(const QWidget& widget);
void SetWindowUnits(QWidget& window, double pixelsPerXUnit, double pixelsPerYUnit);

}  // namespace orvanta::ui

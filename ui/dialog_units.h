#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace orvanta::ui {

// The font every dialog is laid out in; the layouts are in dialog units of this font.
QFont DialogFont();

// Converts dialog-unit rectangles to pixels with a font's base units: one horizontal unit is a
// quarter of the font's average character width, one vertical unit an eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    QRect toPixels(int x, int y, int width, int height) const;
    QSize toPixels(int width, int height) const;
    int xToPixels(int x) const;
    int yToPixels(int y) const;

private:
    int baseWidth_;
    int baseHeight_;
};

}  // namespace orvanta::ui

#pragma once

#include <QFont>
#include <QSize>
#include <functional>

#include "ui/dialog_units.h"

namespace orvanta::ui {

// How large the window draws its layout: the pages' dialog font, the larger font of the state
// texts read from across the set (the strip's run states and frame counts, the bar's summary,
// last stop and alarms), and the horizontal dialog unit, widened where the window is wider than
// the layout at its font.
struct LayoutScale {
    QFont pageFont;
    QFont headFont;
    double xUnit = 0;
    // The vertical unit, heightened where the window is taller than the layout at its font.
    double yUnit = 0;

    // The pages' units: the page font's, widened to `xUnit` and heightened to `yUnit`.
    DialogUnits pageUnits() const {
        return DialogUnits(pageFont).widenedTo(xUnit).heightenedTo(yUnit);
    }
    // The height of a button, switch or box, which a finger must hit: 14 vertical units.
    int touchHeight() const;
};

// The state texts are this many times the page font, where the unit columns hold them.
inline constexpr double kHeadFontScale = 2.3;

// The run state caption of a status button is condensed to this width (per cent).
inline constexpr int kStateCaptionStretch = 75;

// The font of a status button's run state: the state font, bold and condensed.
QFont StateCaptionFont(QFont headFont);

// The scale at the dialog font of `points`, its horizontal unit widened to `xUnit` pixels (0 for
// the font's own), the state texts as large as the unit columns hold.
LayoutScale ScaleAt(double points, double xUnit = 0);

// The largest scale in quarter points, from 5 points up, at which a layout as wide as
// `layoutInUnits` and `heightAt` pixels high (its pages `layoutInUnits` high) fits in `room`, its
// horizontal unit widened to fill the room's width and its vertical unit heightened to fill what
// the font leaves of its height. Where no scale at least as large as the dialog font's own 8 points
// fits the room's height, the layout is drawn only as large as fits its width beside a scroll bar
// (at most at 8 points) and the pages scroll up and down.
LayoutScale FittingScale(QSize room, QSize layoutInUnits,
                         const std::function<int(const LayoutScale&)>& heightAt);

}  // namespace orvanta::ui

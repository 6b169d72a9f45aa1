#include "ui/layout_scale.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <algorithm>

#include "ui/dialog_controls.h"

namespace orvanta::ui {

namespace {

constexpr int kQuartersPerPoint = 4;
constexpr int kSmallestQuarters = 5 * kQuartersPerPoint;
constexpr int kOwnQuarters = 8 * kQuartersPerPoint;
constexpr int kLargestQuarters = 72 * kQuartersPerPoint;
// The widest run state a status button shows, and the frame and margins its caption keeps clear
// of, in pixels.
constexpr const char* kWidestStateCaption = "Shoot Ready";
constexpr int kCaptionFrame = 8;

QFont FontOf(double points) {
    QFont font = DialogFont();
    font.setPointSizeF(points);
    return font;
}

// The largest number of quarter points in [low, high] for which `fits` holds, `low` when none
// does; `fits` holds for every size below one for which it holds.
int LargestFitting(int low, int high, const std::function<bool(int quarters)>& fits) {
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

// The state texts' font: `pageFont` times kHeadFontScale, or as large as the widest caption fits
// a column `columnWidth` wide, but never smaller than the page font.
QFont StateFont(const QFont& pageFont, int columnWidth) {
    const auto captionFits = [columnWidth](int quarters) {
        QFont font = StateCaptionFont(FontOf(quarters / double(kQuartersPerPoint)));
        return QFontMetrics(font).horizontalAdvance(QLatin1String(kWidestStateCaption)) +
                   kCaptionFrame <=
               columnWidth;
    };
    const int page = static_cast<int>(pageFont.pointSizeF() * kQuartersPerPoint);
    const int quarters = LargestFitting(page, static_cast<int>(page * kHeadFontScale), captionFits);
    return FontOf(quarters / double(kQuartersPerPoint));
}

// Font heights come in whole pixels: the rows take up what the font leaves of `height`, the
// vertical unit found in a few rounds, since the rows that hold a finger grow with it.
// `rowsInUnits`: about how many vertical units the layout's height holds.
LayoutScale HeightenedToFill(LayoutScale scale, int height, int rowsInUnits,
                             const std::function<int(const LayoutScale&)>& heightAt) {
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        const int spare = height - heightAt(scale);
        LayoutScale taller = scale;
        taller.yUnit =
            scale.pageUnits().pixelsPerYUnit() + static_cast<double>(spare) / rowsInUnits;
        if (spare <= 0 || heightAt(taller) > height) {
            break;
        }
        scale = taller;
    }
    return scale;
}

}  // namespace

QFont StateCaptionFont(QFont headFont) {
    headFont.setBold(true);
    headFont.setStretch(kStateCaptionStretch);
    return headFont;
}

int LayoutScale::touchHeight() const {
    return pageUnits().yToPixels(kTouchUnits);
}

LayoutScale ScaleAt(double points, double xUnit) {
    LayoutScale scale;
    scale.pageFont = FontOf(points);
    scale.xUnit = std::max(xUnit, DialogUnits(scale.pageFont).pixelsPerXUnit());
    const int column =
        DialogUnits(scale.pageFont).widenedTo(scale.xUnit).xToPixels(kUnitColumnWidth);
    scale.headFont = StateFont(scale.pageFont, column);
    return scale;
}

LayoutScale FittingScale(QSize room, QSize layoutInUnits,
                         const std::function<int(const LayoutScale&)>& heightAt) {
    const int widthInUnits = layoutInUnits.width();
    const int heightInUnits = layoutInUnits.height();
    const double xUnit = static_cast<double>(room.width()) / widthInUnits;
    const auto widthFits = [&](int quarters, int width) {
        return DialogUnits(FontOf(quarters / double(kQuartersPerPoint))).xToPixels(widthInUnits) <=
               width;
    };
    const auto wholeFits = [&](int quarters) {
        return widthFits(quarters, room.width()) &&
               heightAt(ScaleAt(quarters / double(kQuartersPerPoint), xUnit)) <= room.height();
    };
    const int whole = LargestFitting(kSmallestQuarters, kLargestQuarters, wholeFits);
    // Too low for the whole layout: as wide as the room beside a scroll bar, the pages scrolling.
    const int besideBar =
        room.width() - QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int wide = LargestFitting(kSmallestQuarters, kOwnQuarters,
                                    [&](int quarters) { return widthFits(quarters, besideBar); });
    if (whole >= wide && wholeFits(whole)) {
        // The pages' rows and those of the strip and the bar that hold a finger.
        return HeightenedToFill(ScaleAt(whole / double(kQuartersPerPoint), xUnit), room.height(),
                                heightInUnits + 4 * kTouchUnits, heightAt);
    }
    return ScaleAt(wide / double(kQuartersPerPoint));
}

}  // namespace orvanta::ui

#include "ui/screen_fit.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/dialog_units.h"

namespace orvanta::ui {

namespace {

constexpr double kSmallestFittedPoints = 5.0;
constexpr double kFittingStepPoints = 0.25;

void FitToScreen(QWidget* window, QSize content) {
    const QSize available = window->screen()->availableGeometry().size();
    const bool tooWide = content.width() > available.width();
    const bool tooHigh = content.height() > available.height();
    if (!tooWide && !tooHigh) {
        window->resize(content);
        return;
    }
    // A scroll bar along one side takes room from the other.
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize withBars = content + QSize(tooHigh ? bar : 0, tooWide ? bar : 0);
    window->resize(withBars.boundedTo(available));
    window->move(window->screen()->availableGeometry().topLeft());
}

// The head in an area of its own that never scrolls up or down and follows the content's
// sideways scrolling, so its columns stay over the content's on a narrow screen.
QScrollArea* KeptInView(QWidget* head, QScrollArea* contentArea) {
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("headArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(head);
    area->setFixedHeight(head->height());
    QScrollBar* sideways = contentArea->horizontalScrollBar();
    QObject::connect(sideways, &QScrollBar::valueChanged, area->horizontalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(
        sideways, &QScrollBar::rangeChanged, area->horizontalScrollBar(),
        [area, sideways] { area->horizontalScrollBar()->setValue(sideways->value()); });
    return area;
}

}  // namespace

QScrollArea* ScrollWhenTooLarge(QWidget* window, QWidget* content, QWidget* head) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // Tab moves between the controls, never onto the area itself.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    // The control the keyboard moves to scrolls into view, however the focus got there.
    QObject::connect(qApp, &QApplication::focusChanged, area,
                     [area, content](QWidget*, QWidget* now) {
                         if (now != nullptr && content->isAncestorOf(now)) {
                             area->ensureWidgetVisible(now);
                         }
                     });
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QSize whole = content->size();
    layout->addWidget(area, 1);
    if (head != nullptr) {
        layout->insertWidget(0, KeptInView(head, area));
        whole = QSize(std::max(whole.width(), head->width()), whole.height() + head->height());
    }
    FitToScreen(window, whole);
    return area;
}

QFont FontFittingWidth(QFont font, int widthInDialogUnits, const QScreen& screen) {
    const int room = screen.availableGeometry().width() -
                     QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Sizes in steps of a quarter point; each size tried costs a font of its own.
    const auto widthAt = [&](int quarters) {
        font.setPointSizeF(quarters * kFittingStepPoints);
        return DialogUnits(font).xToPixels(widthInDialogUnits);
    };
    const int whole = DialogUnits(font).xToPixels(widthInDialogUnits);
    if (whole <= room || font.pointSizeF() <= kSmallestFittedPoints) {
        return font;
    }
    const int largest = static_cast<int>(std::ceil(font.pointSizeF() / kFittingStepPoints));
    const int smallest = static_cast<int>(kSmallestFittedPoints / kFittingStepPoints);
    // The width grows about as the size: start where that puts it, then step to the largest size
    // that fits.
    int quarters = std::clamp(largest * room / whole, smallest, largest - 1);
    while (quarters + 1 < largest && widthAt(quarters + 1) <= room) {
        ++quarters;
    }
    while (quarters > smallest && widthAt(quarters) > room) {
        --quarters;
    }
    font.setPointSizeF(quarters * kFittingStepPoints);
    return font;
}

}  // namespace orvanta::ui

/*
 * Shows a control's hover text on a left-button release, for the controls in an area that do
 * nothing when pressed. The constructor picks those controls once and installs itself as their
 * event filter; eventFilter then sees their releases first.
 */
#include "ui/tap_for_details.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolTip>

namespace orvanta::ui {

namespace {

constexpr int kShownMs = 10000;

// What a press does nothing with: texts, read-only boxes and buttons that take no focus.
bool DoesNothingWhenPressed(const QWidget* control) {
    if (qobject_cast<const QLabel*>(control) != nullptr) {
        return true;
    }
    if (const auto* box = qobject_cast<const QLineEdit*>(control)) {
        return box->isReadOnly();
    }
    const auto* button = qobject_cast<const QPushButton*>(control);
    return button != nullptr && button->focusPolicy() == Qt::NoFocus;
}

}  // namespace

// The area becomes the QObject parent, so it deletes this object along with itself.
TapForDetails::TapForDetails(QWidget* area) : QObject(area) {
    for (QWidget* control : area->findChildren<QWidget*>()) {
        if (DoesNothingWhenPressed(control)) {
            control->installEventFilter(this);
        }
    }
}

bool TapForDetails::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The constructor puts this filter on widgets alone, so the cast holds.
        auto* control = static_cast<QWidget*>(watched);
        if (!control->toolTip().isEmpty()) {
            QToolTip::showText(control->mapToGlobal(QPoint(0, control->height())),
                               control->toolTip(), control, QRect(), kShownMs);
        }
    }
    // Returning false lets the control still handle the release.
    return false;
}

}  // namespace orvanta::ui

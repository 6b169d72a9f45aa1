/*
 * Decides when a held mouse button is lost to a widget, and sets up the two jog widgets. JogMouse
 * lets the widget handle an event first, then asks TakesTheMouseAway whether the jog must end.
 * Each widget owns its jog object, which that shared handling reaches through jogControl().
 */
#include "ui/jog_widgets.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QWheelEvent>

#include "ui/dialog_controls.h"

namespace orvanta::ui {

bool TakesTheMouseAway(const QEvent& event, const QWidget& widget) {
    switch (event.type()) {
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            return true;
        case QEvent::EnabledChange:
            // The event comes for enabling as well as disabling, so the present state decides.
            return !widget.isEnabled();
        case QEvent::FocusOut:
            // Focus lost for another reason, such as Tab, leaves the button's release still to
            // arrive here.
            return static_cast<const QFocusEvent&>(event).reason() == Qt::PopupFocusReason;
        default:
            return false;
    }
}

CHHButton::CHHButton(const QString& caption, ConsoleContext& context,
                     TimerService& mainWindowTimers, Operations& operations, JogSetup setup)
    : JogMouse<QPushButton>(caption),
      jog_(context, mainWindowTimers, operations, setup.target, setup.speed) {
    NeverDefault(this);
}

CBrowseSlider::CBrowseSlider(ConsoleContext& context, TimerService& mainWindowTimers,
                             Operations& operations)
    : JogMouse<QSlider>(Qt::Horizontal), jog_(context, mainWindowTimers, operations, *this) {
    setTickPosition(QSlider::NoTicks);
    setToolTip(
        QStringLiteral("Browse every unit while the mouse holds the thumb: the further "
                       "from the centre, the faster (or hold Shift+Right or Shift+Left "
                       "on this page)"));
}

// Passed on to the page and the window, which take Shift+Right and Shift+Left.
void CBrowseSlider::keyPressEvent(QKeyEvent* event) {
    // The slider's own handler is not called, so no key moves the thumb.
    event->ignore();
}

// Passed on to the page, which scrolls when the window does not fit the screen.
void CBrowseSlider::wheelEvent(QWheelEvent* event) {
    event->ignore();
}

}  // namespace orvanta::ui

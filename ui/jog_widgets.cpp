#include "ui/jog_widgets.h"

#include <QFocusEvent>

#include "ui/dialog_controls.h"

namespace orvanta::ui {

bool TakesTheMouseAway(const QEvent& event, const QWidget& widget) {
    switch (event.type()) {
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            return true;
        case QEvent::EnabledChange:
            return !widget.isEnabled();
        case QEvent::FocusOut:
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
}

}  // namespace orvanta::ui

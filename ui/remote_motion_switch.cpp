#include "ui/remote_motion_switch.h"

#include "ui/dialog_controls.h"

namespace orvanta::ui {

RemoteMotionSwitch::RemoteMotionSwitch(bool armed, std::function<void(bool armed)> changed,
                                       QWidget* parent)
    : QPushButton(parent) {
    setCheckable(true);
    NeverDefault(this);
    // Only Tab brings the keyboard to it: a click leaves the focus where it was, so the next
    // Return acts where the operator was, never on the switch.
    setFocusPolicy(Qt::TabFocus);
    setChecked(armed);
    setAccessibleName(QStringLiteral("Remote motion"));
    setToolTip(
        QStringLiteral("While armed, show control over OSC may run, position and shoot "
                       "the units; stops are taken whether armed or not"));
    showArmed(armed);
    connect(this, &QPushButton::toggled, this, [this, changed = std::move(changed)](bool on) {
        showArmed(on);
        changed(on);
    });
}

void RemoteMotionSwitch::showArmed(bool armed) {
    setText(armed ? QStringLiteral("Remote motion: ARMED") : QStringLiteral("Remote motion: off"));
    setStyleSheet(armed ? QStringLiteral("QPushButton { background-color: #c62828; color: white; "
                                         "font-weight: bold; padding: 0 6px; }")
                        : QStringLiteral("QPushButton { padding: 0 6px; }"));
}

}  // namespace orvanta::ui

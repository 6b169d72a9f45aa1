/*
 * A checkable button whose checked state is the armed state: each toggle, by click or from code,
 * first redraws the caption and colours and then passes the new state to `changed`.
 */
#include "ui/remote_motion_switch.h"

namespace orvanta::ui {

RemoteMotionSwitch::RemoteMotionSwitch(bool armed, std::function<void(bool armed)> changed,
                                       QWidget* parent)
    : QPushButton(parent) {
    setCheckable(true);
    setChecked(armed);
    setAccessibleName(QStringLiteral("Remote motion"));
    setToolTip(
        QStringLiteral("While armed, show control over OSC may run, position and shoot "
                       "the units; stops are taken whether armed or not"));
    showArmed(armed);
    // Connected after setChecked, so the starting state is not reported through `changed`; that is
    // why showArmed is called directly above.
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

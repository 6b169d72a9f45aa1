/*
 * Filtering on the application object sees each key press before its target widget does, and turns
 * a plain Return or Enter on an enabled button into click().
 */
#include "ui/return_key_presses.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>

namespace orvanta::ui {

namespace {

bool IsReturnKey(const QKeyEvent& key) {
    const bool returnOrEnter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so that bit is masked out; Ctrl+Return keeps its
    // Control bit and fails.
    return returnOrEnter && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

ReturnKeyPresses::ReturnKeyPresses(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

ReturnKeyPresses::~ReturnKeyPresses() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool ReturnKeyPresses::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button == nullptr || !IsReturnKey(key) || !button->isEnabled()) {
        return false;
    }
    // A held key presses once.
    if (!key.isAutoRepeat()) {
        button->click();
    }
    // Auto-repeats are consumed too, or a held key would travel on to the button and its window.
    return true;
}

}  // namespace orvanta::ui

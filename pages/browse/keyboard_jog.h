#pragma once

#include "pages/browse/jog_control.h"

namespace orvanta {

// Jogging from the keyboard: holding a key holds one of the Browse All jog buttons, so the same
// commands go out at the same repetition, and the hold ends with speed 0 exactly as the button's
// release does. A key's auto-repeat never begins a hold: only the operator's press does.
class KeyboardJog {
public:
    KeyboardJog(JogControl& forwards, JogControl& backwards)
        : forwards_(forwards), backwards_(backwards) {}

    // The operator pressed the key of a direction (not its auto-repeat): a hold of the other
    // direction ends first.
    void Press(bool forwards);
    // A key of the hold released, the window's focus lost, the page left, or a stop: the hold
    // ends. Nothing happens without one.
    void End();
    bool holding() const { return held_ != nullptr; }

private:
    JogControl& forwards_;
    JogControl& backwards_;
    JogControl* held_ = nullptr;
};

}  // namespace orvanta

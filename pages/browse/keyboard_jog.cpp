#include "pages/browse/keyboard_jog.h"

namespace orvanta {

void KeyboardJog::Press(bool forwards) {
    const JogButtons buttons = buttonsOf_(target_.target());
    JogControl& pressed = forwards ? buttons.forwards : buttons.backwards;
    // The button's own hold may have ended meanwhile (its window lost the focus): a new press
    // holds it again.
    if (held_ == &pressed && pressed.held()) {
        return;
    }
    End();
    held_ = &pressed;
    pressed.Press();
}

void KeyboardJog::End() {
    if (held_ != nullptr) {
        JogControl* released = held_;
        held_ = nullptr;
        released->Release();
    }
}

}  // namespace orvanta

#pragma once

#include <cstdint>
#include <functional>

#include "pages/browse/jog_control.h"
#include "pages/browse/jog_target.h"

namespace orvanta {

// The jog buttons of a jog target: the unit's "<" and ">", or Browse All's.
struct JogButtons {
    JogControl& forwards;
    JogControl& backwards;
};

// Jogging from the keyboard: holding a key holds one of the jog target's buttons, so the same
// commands go out at the same repetition, and the hold ends with speed 0 exactly as the button's
// release does. A key's auto-repeat never begins a hold: only the operator's press does.
class KeyboardJog {
public:
    using ButtonsOf = std::function<JogButtons(std::int32_t target)>;

    KeyboardJog(const JogTargetChoice& target, ButtonsOf buttonsOf)
        : target_(target), buttonsOf_(std::move(buttonsOf)) {}

    // The operator pressed the key of a direction (not its auto-repeat): a hold of the other
    // direction, or of another target, ends first.
    void Press(bool forwards);
    // A key of the hold released, the window's focus lost, the page left, the target changed
    // or a stop: the hold ends. Nothing happens without one.
    void End();
    bool holding() const { return held_ != nullptr; }

private:
    const JogTargetChoice& target_;
    ButtonsOf buttonsOf_;
    JogControl* held_ = nullptr;
};

}  // namespace orvanta

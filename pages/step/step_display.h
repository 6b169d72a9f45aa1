#pragma once

#include <string_view>

namespace orvanta {

// What the step sequencer shows on its page. The Step page implements it; sequencer tests fake
// it.
class StepDisplay {
public:
    virtual ~StepDisplay() = default;
    // Replaces the text of the Step Status box.
    virtual void setStepStatus(std::string_view text) = 0;
    // Moves the progress slider and the frame label under it to `frame`.
    virtual void showFramePosition(int frame) = 0;
    virtual void uncheckContinuous() = 0;
    // False until the page's window has been initialised for the first time.
    virtual bool windowCreated() const = 0;
};

}  // namespace orvanta

#pragma once

#include <optional>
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
    // The line under the slider: the run's figures while it is active, its summary after.
    virtual void showProgress(std::string_view text) = 0;
    // Offers "Resume from frame F" for frame `frame`; nothing withdraws the offer.
    virtual void offerResume(std::optional<int> frame) = 0;
    virtual void uncheckContinuous() = 0;
    // False until the page's window has been initialised for the first time.
    virtual bool windowCreated() const = 0;
};

}  // namespace orvanta

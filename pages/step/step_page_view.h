#pragma once

#include <string_view>

namespace orvanta {

// The four edit boxes whose text sets a value of the sequencer.
enum class StepSetting { PauseBeforeTake, StartFrame, FramesPerTake, FramesPerStep };

// The widgets of the Step page as its logic sees them; the Qt dialog implements it.
class StepPageView {
public:
    virtual ~StepPageView() = default;
    virtual void setStepStatus(std::string_view text) = 0;
    virtual void setCameraChecked(int unit, bool checked) = 0;
    virtual void setContinuousChecked(bool checked) = 0;
    // The page applies what it writes itself; a view that reports the change back through
    // StepPage::SettingTextChanged does no harm.
    virtual void setSettingText(StepSetting setting, std::string_view text) = 0;
    virtual void setMoveLengthText(std::string_view text) = 0;
    // Takes effect at the next redraw of the slider.
    virtual void setSliderRange(int minimum, int maximum) = 0;
    virtual void setSliderPosition(int frame) = 0;
    virtual void setFrameLabelText(std::string_view text) = 0;
    virtual int frameLabelWidth() const = 0;
    // Moves the frame label's left edge to `left` (page client pixels), keeping its top and size.
    virtual void moveFrameLabel(int left) = 0;
    // The progress line under the slider; screen readers read the same text.
    virtual void setProgressText(std::string_view text) = 0;
    // Shows the Resume button with `caption`; an empty caption hides it.
    virtual void setResumeCaption(std::string_view caption) = 0;
};

}  // namespace orvanta

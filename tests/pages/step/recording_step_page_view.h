/*
 * Takes the place of the Step page's window in tests: a setter stores what the page passed it in a
 * public field, and the test reads the field afterwards. The progress text keeps its whole
 * history, while the other setters overwrite the last value, per unit or per setting where they
 * take one. The label width is a constant, so label positions can be worked out by hand.
 */
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pages/step/step_page_view.h"
#include "unitlink/unit_table.h"

namespace orvanta::test_support {

// The Step page's widgets as plain values.
class RecordingStepPageView : public StepPageView {
public:
    void setStepStatus(std::string_view text) override { stepStatus = text; }
    void setCameraChecked(int unit, bool checked) override { cameras[unit] = checked; }
    void setContinuousChecked(bool checked) override { continuous = checked; }
    void setSettingText(StepSetting setting, std::string_view text) override {
        settingTexts[setting] = text;
    }
    void setMoveLengthText(std::string_view text) override { moveLength = text; }
    void setSliderRange(int minimum, int maximum) override { sliderRange = {minimum, maximum}; }
    void setSliderPosition(int frame) override { sliderPosition = frame; }
    void setFrameLabelText(std::string_view text) override { frameLabel = text; }
    int frameLabelWidth() const override { return kLabelWidth; }
    void moveFrameLabel(int left) override { labelLeft = left; }
    void setProgressText(std::string_view text) override { progress.emplace_back(text); }
    void setResumeCaption(std::string_view caption) override { resumeCaption = caption; }

    static constexpr int kLabelWidth = 18;
    std::string stepStatus;
    std::array<bool, kUnitCount> cameras{};
    // Starts true, and the slider and label positions at -1, so a test can tell a call that set
    // false or 0 from no call.
    bool continuous = true;
    std::map<StepSetting, std::string> settingTexts;
    std::string moveLength;
    std::pair<int, int> sliderRange{};
    int sliderPosition = -1;
    std::string frameLabel;
    int labelLeft = -1;
    // Every text the progress line was given, in order.
    std::vector<std::string> progress;
    std::string resumeCaption;
};

}  // namespace orvanta::test_support

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/task.h"
#include "base/timer_service.h"
#include "console/console_context.h"
#include "console/operations.h"
#include "console/unit_supervisor.h"
#include "pages/step/step_display.h"
#include "pages/step/step_page_view.h"
#include "pages/step/step_sequencer.h"

namespace orvanta {

// The Step page without its widgets: owns the sequencer and its settings, fetches the move
// range and shows the sequencer's progress. Built when the main window starts; its view comes
// with the page's window, the first time the Step tab is shown.
class StepPage : public StepDisplay {
public:
    // `wallClock` gives the time of day of a run's estimated finish.
    StepPage(ConsoleContext& context, UnitSupervisor& supervisor, TimerService& timers,
             OperatorLog::WallClock wallClock = std::chrono::system_clock::now);
    StepPage(const StepPage&) = delete;
    StepPage& operator=(const StepPage&) = delete;

    // The first initialisation of the page's window, `pageWidth` pixels wide: fills the
    // controls from the fields. The view must outlive the page.
    void InitialiseView(StepPageView& view, int pageWidth);
    // The page's window laid out again `pageWidth` pixels wide: the frame label follows.
    void ResizeView(int pageWidth);

    void CameraClicked(int unit, bool checked);
    void ContinuousClicked(bool checked);
    // Every change of one of the four setting boxes' text.
    void SettingTextChanged(StepSetting setting, std::string_view text);
    // Upload: fetches the move's frame range from the first connected unit.
    void UploadMoveRange();
    // Goto: sends Goto to every unit waiting in Goto Ready.
    void GotoWaitingUnits();

    StepSequencer& sequencer() { return sequencer_; }
    float moveLength() const { return moveLength_; }
    int sliderWidth() const { return sliderWidth_; }

    void setStepStatus(std::string_view text) override;
    void showFramePosition(int frame) override;
    void showProgress(std::string_view text) override;
    void offerResume(std::optional<int> frame) override;
    void uncheckContinuous() override;
    bool windowCreated() const override { return view_ != nullptr; }

private:
    Task<void> uploadMoveRange();
    float& settingField(StepSetting setting);
    void writeSettingText(StepSetting setting, std::string_view text);
    void showMoveRange();

    ConsoleContext& context_;
    StepSequencer sequencer_;
    StepPageView* view_ = nullptr;
    float moveLength_ = 0.0f;
    int sliderWidth_ = 0;
    int shownFrame_ = 0;
    // The progress line as last shown: it is rewritten only when its text changes.
    std::string progressShown_;
    Operations operations_;
};

}  // namespace orvanta

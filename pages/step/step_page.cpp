#include "pages/step/step_page.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "base/text_helpers.h"
#include "base/text_scan.h"
#include "base/truncate_to_int.h"
#include "console/goto_ready_units.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

// The slider spans the page less this much; its frame label runs from kFrameLabelInset.
constexpr int kSliderMargin = 24;
constexpr int kFrameLabelInset = 12;

// The unit Upload asks: the lowest connected one whose link is up.
std::optional<int> FirstReachableUnit(const LinkContext& context) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (context.isReachable(unit)) {
            return unit;
        }
    }
    return std::nullopt;
}

}  // namespace

StepPage::StepPage(ConsoleContext& context, UnitSupervisor& supervisor, TimerService& timers,
                   OperatorLog::WallClock wallClock)
    : context_(context),
      sequencer_(context, supervisor, timers, *this, std::move(wallClock)),
      operations_(context) {}

void StepPage::InitialiseView(StepPageView& view, int pageWidth) {
    view_ = &view;
    sliderWidth_ = pageWidth - kSliderMargin;
    const StepSettings& settings = sequencer_.settings();
    for (int unit = 0; unit < kUnitCount; ++unit) {
        view.setCameraChecked(unit, settings.hasCamera[unit] != 0);
    }
    view.setContinuousChecked(settings.continuous != 0);
    view.setMoveLengthText(moveLength_ > 0.0f ? FormatBounded("%d", TruncateToInt(moveLength_))
                                              : "Needs Upload");
    writeSettingText(StepSetting::PauseBeforeTake,
                     FormatBounded("%2.2f", static_cast<double>(settings.pauseBeforeTake)));
    writeSettingText(StepSetting::StartFrame,
                     FormatBounded("%2.0f", static_cast<double>(settings.startFrame)));
    writeSettingText(StepSetting::FramesPerTake,
                     FormatBounded("%2.0f", static_cast<double>(settings.framesPerTake)));
    writeSettingText(StepSetting::FramesPerStep,
                     FormatBounded("%2.0f", static_cast<double>(settings.framesPerStep)));
}

void StepPage::ResizeView(int pageWidth) {
    if (sliderWidth_ != pageWidth - kSliderMargin) {
        sliderWidth_ = pageWidth - kSliderMargin;
        showFramePosition(shownFrame_);
    }
}

void StepPage::CameraClicked(int unit, bool checked) {
    sequencer_.settings().hasCamera[unit] = checked ? 1 : 0;
}

void StepPage::ContinuousClicked(bool checked) {
    sequencer_.settings().continuous = checked ? 1 : 0;
}

// A box that reads as 0 (emptied, not a number, or 0 typed) keeps the setting as it was, so an
// operator clearing a box to retype it does not stop the run's stepping. Infinities and NaN are
// kept out too: they would make frame numbers and pause lengths meaningless.
void StepPage::SettingTextChanged(StepSetting setting, std::string_view text) {
    const float value = text_scan::ScanFloat(text_scan::FieldText(text));
    if (value != 0.0f && std::isfinite(value)) {
        settingField(setting) = value;
    }
}

float& StepPage::settingField(StepSetting setting) {
    StepSettings& settings = sequencer_.settings();
    switch (setting) {
        case StepSetting::PauseBeforeTake:
            return settings.pauseBeforeTake;
        case StepSetting::StartFrame:
            return settings.startFrame;
        case StepSetting::FramesPerTake:
            return settings.framesPerTake;
        case StepSetting::FramesPerStep:
            break;
    }
    return settings.framesPerStep;
}

void StepPage::writeSettingText(StepSetting setting, std::string_view text) {
    view_->setSettingText(setting, text);
    SettingTextChanged(setting, text);
}

// Only one unit is asked: its range serves for all. The range is taken only when both replies
// are clean, so a failed Upload leaves the previous range whole.
void StepPage::UploadMoveRange() {
    operations_.Spawn(uploadMoveRange());
}

Task<void> StepPage::uploadMoveRange() {
    const std::optional<int> unit = FirstReachableUnit(context_);
    if (!unit) {
        co_return;
    }
    const UnitReply start = co_await command::Send(context_, *unit, command::GetMoveStart());
    if (!start.ok()) {
        view_->setMoveLengthText("Get Failed");
        co_return;
    }
    const UnitReply end = co_await command::Send(context_, *unit, command::GetMoveEnd());
    if (!end.ok()) {
        view_->setMoveLengthText("Get Failed");
        co_return;
    }
    StepSettings& settings = sequencer_.settings();
    settings.moveStart = start.frame.values[0];
    settings.moveEnd = end.frame.values[0];
    moveLength_ = settings.moveEnd - settings.moveStart;
    showMoveRange();
}

void StepPage::showMoveRange() {
    const StepSettings& settings = sequencer_.settings();
    const int firstFrame = TruncateToInt(settings.moveStart);
    view_->setMoveLengthText(FormatBounded("%d", TruncateToInt(moveLength_)));
    view_->setSliderRange(firstFrame, TruncateToInt(settings.moveEnd));
    writeSettingText(StepSetting::StartFrame, FormatBounded("%d", firstFrame));
}

void StepPage::GotoWaitingUnits() {
    operations_.Spawn(GotoReadyUnits(
        &context_, OrderTicket(context_.orders, "Goto All", OrderTicket::Scope::Take), "Goto All"));
}

void StepPage::setStepStatus(std::string_view text) {
    view_->setStepStatus(text);
}

// The label is placed by the frame's distance from the move's start, so it stays under the
// slider's thumb whatever frame the move begins at.
void StepPage::showFramePosition(int frame) {
    shownFrame_ = frame;
    view_->setSliderPosition(frame);
    view_->setFrameLabelText(FormatBounded("%d", frame));
    if (moveLength_ == 0.0f) {
        return;
    }
    const std::int64_t travel =
        static_cast<std::int64_t>(sliderWidth_ - view_->frameLabelWidth()) *
        (static_cast<std::int64_t>(frame) - TruncateToInt(sequencer_.settings().moveStart));
    const double offset = std::trunc(static_cast<double>(travel) / moveLength_);
    view_->moveFrameLabel(TruncateToInt(kFrameLabelInset + offset));
}

void StepPage::showProgress(std::string_view text) {
    if (text != progressShown_) {
        progressShown_ = text;
        view_->setProgressText(text);
    }
}

void StepPage::offerResume(std::optional<int> frame) {
    view_->setResumeCaption(frame ? FormatBounded("Resume from frame %d", *frame) : "");
}

void StepPage::uncheckContinuous() {
    view_->setContinuousChecked(false);
}

}  // namespace orvanta

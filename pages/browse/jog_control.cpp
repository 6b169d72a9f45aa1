#include "pages/browse/jog_control.h"

#include <algorithm>

#include "console/jog_repeat.h"
#include "base/text_helpers.h"

namespace orvanta {

namespace {

constexpr int kBrowseSliderMaximum = 100;
constexpr float kStill = 0.0f;

}  // namespace

JogControl::JogControl(ConsoleContext& context, TimerService& mainWindowTimers, std::int32_t target,
                       float speed)
    : context_(context), target_(target), speed_(speed), timers_(mainWindowTimers) {}

void JogControl::beginHold() {
    hold_ = Hold::kHeld;
    context_.jogTarget = target_;
    context_.jogSpeed = speed_;
    timers_.start(kJogRepeatTimerId, kJogRepeatPeriodMs);
}

void JogControl::endPressSend() {
    const bool letGo = hold_ == Hold::kLetGoWhileSending;
    hold_ = Hold::kHeld;
    if (letGo) {
        // Let go inside an error box of the press: the units after the erring one got the
        // speed after that release, so the whole target is stopped again.
        endHold();
    } else {
        beginHold();
    }
}

bool JogControl::endHold() {
    switch (hold_) {
        case Hold::kIdle:
        case Hold::kLetGoWhileSending:
            return false;
        case Hold::kPressSending:
            hold_ = Hold::kLetGoWhileSending;
            return false;
        case Hold::kHeld:
            break;
    }
    hold_ = Hold::kIdle;
    // Stopped before sending: a repeat firing inside an error box of the stop sends would
    // set the units going again.
    timers_.stop(kJogRepeatTimerId);
    SendToJogTarget(context_, target_, kStill);
    return true;
}

void JogButton::Press() {
    beginPressSend();
    SendToJogTarget(context_, target_, speed_);
    endPressSend();
}

void JogButton::Release() {
    endHold();
}

BrowseSliderJog::BrowseSliderJog(ConsoleContext& context, TimerService& mainWindowTimers,
                                 BrowseSliderView& view)
    : JogControl(context, mainWindowTimers, kAllUnitsTarget, kStill), view_(view) {}

void BrowseSliderJog::Press() {
    beginHold();
}

void BrowseSliderJog::Release() {
    if (endHold()) {
        view_.setSliderPosition(kBrowseSliderCentre);
    }
}

void BrowseSliderJog::Drawn(int position) {
    const float speed = SliderSpeed(position);
    StatusPrintf(context_.reporter, "Slider at %3.2f", speed);
    context_.jogTarget = kAllUnitsTarget;
    context_.jogSpeed = speed;
}

float SliderSpeed(int position) {
    const int onSlider = std::clamp(position, 0, kBrowseSliderMaximum);
    return static_cast<float>(onSlider - kBrowseSliderCentre) /
           static_cast<float>(kBrowseSliderCentre);
}

}  // namespace orvanta

/*
 * Runs a jog from press to release. beginHold puts a ticket, target and speed in context_ for the
 * jog repeat and starts its timer; endHold stops the timer and sends speed 0 under the same
 * ticket. A button also sends its speed at the press, while the slider leaves that to the repeat
 * and updates the shared speed whenever it is drawn.
 */
#include "pages/browse/jog_control.h"

#include <algorithm>

#include "base/text_helpers.h"
#include "console/jog_repeat.h"

namespace orvanta {

namespace {

constexpr int kBrowseSliderMaximum = 100;
constexpr float kStill = 0.0f;

}  // namespace

JogControl::JogControl(ConsoleContext& context, TimerService& mainWindowTimers,
                       Operations& operations, std::int32_t target, float speed)
    : context_(context),
      target_(target),
      speed_(speed),
      timers_(mainWindowTimers),
      operations_(operations) {}

void JogControl::beginHold() {
    held_ = true;
    holdTicket_.emplace(context_.orders);
    // The shared jog state is complete before the timer starts, so the first tick cannot use an
    // earlier press's target or speed.
    context_.jogTicket = holdTicket_;
    context_.jogTarget = target_;
    context_.jogSpeed = heldSpeed();
    timers_.start(kJogRepeatTimerId, kJogRepeatPeriodMs);
}

bool JogControl::endHold() {
    // A release followed by MouseLost, or the reverse, sends speed 0 just once.
    if (!held_) {
        return false;
    }
    held_ = false;
    timers_.stop(kJogRepeatTimerId);
    sendToTarget(kStill);
    return true;
}

void JogControl::sendToTarget(float speed) {
    if (holdTicket_) {
        operations_.Spawn(SendToJogTarget(&context_, *holdTicket_, target_, speed));
    }
}

// Held before the speed goes out: the operator may let go while a box of the press is open.
void JogButton::Press() {
    beginHold();
    sendToTarget(speed_);
}

void JogButton::Release() {
    endHold();
}

BrowseSliderJog::BrowseSliderJog(ConsoleContext& context, TimerService& mainWindowTimers,
                                 Operations& operations, BrowseSliderView& view)
    : JogControl(context, mainWindowTimers, operations, kAllUnitsTarget, kStill), view_(view) {}

void BrowseSliderJog::Press() {
    beginHold();
}

float BrowseSliderJog::heldSpeed() const {
    return SliderSpeed(view_.sliderPosition());
}

void BrowseSliderJog::Release() {
    // Recentres only after a real hold; when that moves the thumb, Drawn sets the shared speed to
    // 0.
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

// Position 75 gives (75 - 50) / 50 = 0.5; 120 is clamped to 100 and gives 1.0.
float SliderSpeed(int position) {
    const int onSlider = std::clamp(position, 0, kBrowseSliderMaximum);
    return static_cast<float>(onSlider - kBrowseSliderCentre) /
           static_cast<float>(kBrowseSliderCentre);
}

}  // namespace orvanta

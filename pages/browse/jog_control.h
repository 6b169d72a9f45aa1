#pragma once

#include <cstdint>
#include <optional>

#include "base/timer_service.h"
#include "console/console_context.h"
#include "console/operations.h"
#include "console/unit_orders.h"

namespace orvanta {

inline constexpr int kBrowseSliderCentre = 50;

// What a jog control shares: while held, the main window's jog repeat drives the program-wide
// jog state. A hold ends on the release or, when the release can no longer arrive (capture
// taken away, window deactivated, control hidden or disabled), on MouseLost(); either way
// speed 0 goes to the control's target once, but not to a unit stopped during the hold: after a
// stop nothing but the stop goes out.
class JogControl {
public:
    JogControl(ConsoleContext& context, TimerService& mainWindowTimers, Operations& operations,
               std::int32_t target, float speed);
    virtual ~JogControl() = default;

    virtual void Press() = 0;
    virtual void Release() = 0;
    void MouseLost() { Release(); }
    bool held() const { return held_; }

protected:
    // The speed a hold begins at: the control's own.
    virtual float heldSpeed() const { return speed_; }
    // Hands the jog repeat this control's target and held speed and (re)starts it.
    void beginHold();
    // False when no hold was in progress; otherwise stops the repeat and sends speed 0.
    bool endHold();
    // Sends `speed` to the control's target; every unit gets it at once.
    void sendToTarget(float speed);

    ConsoleContext& context_;
    const std::int32_t target_;
    const float speed_;

private:
    TimerService& timers_;
    Operations& operations_;
    bool held_ = false;
    // The units the hold may command: those not stopped since its press.
    std::optional<OrderTicket> holdTicket_;
};

// The core of a CHHButton: browses its target at its fixed speed from the press on.
class JogButton : public JogControl {
public:
    using JogControl::JogControl;

    void Press() override;
    void Release() override;
};

// What the browse slider's core changes in its widget.
class BrowseSliderView {
public:
    virtual ~BrowseSliderView() = default;
    // Moving the thumb to another position draws the slider, which reaches Drawn().
    virtual void setSliderPosition(int position) = 0;
    virtual int sliderPosition() const = 0;
};

// The core of the spring-return CBrowseSlider: while held, its offset from the centre sets
// the speed the jog repeat sends to every connected unit. A press starts the repeat at the
// speed of wherever the press left the thumb.
class BrowseSliderJog : public JogControl {
public:
    BrowseSliderJog(ConsoleContext& context, TimerService& mainWindowTimers, Operations& operations,
                    BrowseSliderView& view);

    void Press() override;
    void Release() override;
    // The slider shows a new position, held or not (a press on the groove moves the thumb
    // before its hold begins, the spring-back after it ends).
    void Drawn(int position);

private:
    // The press may have moved the thumb already (a click on the groove): the hold browses at
    // the speed the thumb now shows.
    float heldSpeed() const override;

    BrowseSliderView& view_;
};

// The browse speed of slider position 0..100: -1.0 at the left end, +1.0 at the right.
float SliderSpeed(int position);

}  // namespace orvanta

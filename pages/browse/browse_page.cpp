/*
 * Turns the Browse page's presses and slider moves into unit commands and shared console state.
 * Browse and Goto run as tasks in operations_, each under a take-wide ticket made at the press.
 * Master and damping go straight to sync_, which reads them again on its ticks. The speed
 * percentage lives in context_, set at construction and read back when Initialise fills in the
 * controls.
 */
#include "pages/browse/browse_page.h"

#include <algorithm>
#include <cmath>

#include "base/text_helpers.h"
#include "console/command_units.h"
#include "console/goto_ready_units.h"
#include "console/jog_repeat.h"
#include "console/take_readiness.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

constexpr std::int16_t kInitialSpeedPercent = 50;
constexpr SliderSetup kBrowseSliderRange{0, 100, 50};
constexpr int kSpeedSliderMaximum = 100;
constexpr int kDampingSliderMinimum = 1;
constexpr int kDampingSliderMaximum = 30;
constexpr float kForwards = 1.0f;
constexpr float kBackwards = -1.0f;

}  // namespace

BrowsePage::BrowsePage(ConsoleContext& context, UnitSupervisor& supervisor,
                       TimerService& pageTimers)
    : context_(context),
      sync_(context, supervisor, pageTimers),
      jogTarget_(context.unitTable),
      operations_(context) {
    operations_.Describe("the Browse page's commands");
    context_.speedPercent = kInitialSpeedPercent;
}

// Reads the speed, master and damping from where they are kept, not from the defaults, so the
// controls open on values changed before the window existed.
BrowsePageSetup BrowsePage::Initialise() {
    created_ = true;
    BrowsePageSetup setup{};
    setup.browseAllForwards = {kAllUnitsTarget, kForwards};
    setup.browseAllBackwards = {kAllUnitsTarget, kBackwards};
    for (int unit = 0; unit < kUnitCount; ++unit) {
        setup.unitForwards[unit] = {unit, kForwards};
        setup.unitBackwards[unit] = {unit, kBackwards};
        setup.masterChecked[unit] = unit == sync_.masterUnit();
    }
    setup.browseSlider = kBrowseSliderRange;
    setup.speedSlider = {0, kSpeedSliderMaximum, context_.speedPercent};
    setup.dampingSlider = {kDampingSliderMinimum, kDampingSliderMaximum,
                           static_cast<int>(std::trunc(sync_.damping()))};
    setup.hhbSpeedText = " Unused ?";
    return setup;
}

void BrowsePage::BrowseAll(OutcomeHandler told) {
    // The check comes before the ticket and the task, so a refused press spawns nothing.
    if (RefuseUnreadyTake(context_, "Browse", TakeNeed::Browse, "is in a run state", told)) {
        return;
    }
    operations_.Spawn(sendBrowseMode(
        OrderTicket(context_.orders, "Browse", OrderTicket::Scope::Take), std::move(told)));
}

Task<void> BrowsePage::sendBrowseMode(OrderTicket ticket, OutcomeHandler told) {
    // The units are those in the take when the task runs; their answers then feed both the status
    // line and the outcome.
    const UnitsAnswered answered = co_await CommandUnits(
        context_, ticket, context_.unitTable.unitsInTake(), command::BrowseMode());
    const std::string sent = "Browse sent to All ";
    StatusPrintf(context_.reporter, "%s", answered.acknowledgement(sent).c_str());
    context_.outcomes.tell(Sent("Browse", answered, sent), told);
}

void BrowsePage::GotoAll(OutcomeHandler told) {
    operations_.Spawn(GotoReadyUnits(
        &context_, OrderTicket(context_.orders, "Goto All", OrderTicket::Scope::Take), "Goto All",
        std::move(told)));
}

void BrowsePage::SelectMaster(int unit) {
    sync_.setMasterUnit(unit);
}

void BrowsePage::SpeedSliderDrawn(int position) {
    // Clamping before the narrowing cast keeps a large position from wrapping: 70000 gives 100.
    context_.speedPercent = static_cast<std::int16_t>(std::clamp(position, 0, kSpeedSliderMaximum));
}

// The follow pass sends frame difference over damping as the speed: 5 frames behind gives 0.5 at
// damping 10, and 5.0 limited to 1.0 at damping 1.
void BrowsePage::DampingSliderDrawn(int position) {
    // The follow pass divides by the damping, so it never drops below the slider's minimum.
    sync_.setDamping(
        static_cast<float>(std::clamp(position, kDampingSliderMinimum, kDampingSliderMaximum)));
}

}  // namespace orvanta

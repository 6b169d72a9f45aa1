#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/task.h"
#include "base/timer_service.h"
#include "console/command_outcome.h"
#include "console/console_context.h"
#include "console/operations.h"
#include "pages/browse/browse_sync.h"
#include "pages/browse/jog_target.h"

namespace orvanta {

struct SliderSetup {
    int minimum;
    int maximum;
    int position;
};

// What a jog control drives while held: a unit index, or kAllUnitsTarget.
struct JogSetup {
    std::int32_t target;
    float speed;
};

// What the page's controls show when its window is first created.
struct BrowsePageSetup {
    JogSetup browseAllForwards;
    JogSetup browseAllBackwards;
    std::array<JogSetup, kUnitCount> unitForwards;
    std::array<JogSetup, kUnitCount> unitBackwards;
    SliderSetup browseSlider;
    SliderSetup speedSlider;
    SliderSetup dampingSlider;
    std::string hhbSpeedText;
    std::array<bool, kUnitCount> masterChecked;
};

// The Browse page without its widgets: browse mode and gotos for all units, the master
// choice, the Speed and Damping sliders, and the synchronisation to the master.
class BrowsePage {
public:
    // The page exists from the main window's start-up on, with the browse speed at 50 %.
    BrowsePage(ConsoleContext& context, UnitSupervisor& supervisor, TimerService& pageTimers);

    // Run once, when the page's window is created.
    BrowsePageSetup Initialise();
    bool created() const { return created_; }

    void BrowseAll(OutcomeHandler told = {});
    void GotoAll(OutcomeHandler told = {});
    void SelectMaster(int unit);
    void SpeedSliderDrawn(int position);
    void DampingSliderDrawn(int position);

    // Sync, Sync Browse, STOP and the page's timers.
    BrowseSync& sync() { return sync_; }
    // What the page's jog controls send runs here: a stop ends it.
    Operations& operations() { return operations_; }
    // What the controller and the keyboard jog.
    JogTargetChoice& jogTarget() { return jogTarget_; }
    const JogTargetChoice& jogTarget() const { return jogTarget_; }

private:
    Task<void> sendBrowseMode(OrderTicket ticket, OutcomeHandler told);

    ConsoleContext& context_;
    BrowseSync sync_;
    bool created_ = false;
    JogTargetChoice jogTarget_;
    Operations operations_;
};

}  // namespace orvanta

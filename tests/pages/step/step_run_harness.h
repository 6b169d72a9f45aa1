#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pages/step/step_sequencer.h"
#include "tests/pages/step/units_over_time.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/manual_timer_service.h"

namespace orvanta::test_support {

// The Step Status box and the frame display, with the step tick each text appeared at.
class RecordingStepDisplay : public StepDisplay {
public:
    void setStepStatus(std::string_view text) override {
        if (onStatus) {
            onStatus(text);
        }
        timeline.emplace_back(tick, std::string(text));
    }
    void showFramePosition(int frame) override { framesShown.push_back(frame); }
    void showProgress(std::string_view text) override { progress = text; }
    void offerResume(std::optional<int> frame) override { resumeOffered = frame; }
    void uncheckContinuous() override { ++continuousUnchecked; }
    bool windowCreated() const override { return created; }

    std::vector<std::string> statuses() const;
    // The tick at which `text` was first shown, or -1.
    int tickOf(std::string_view text) const;

    int tick = 0;
    bool created = true;
    std::vector<std::pair<int, std::string>> timeline;
    // Sees each text as it is shown, while the units are as the sequencer left them.
    std::function<void(std::string_view)> onStatus;
    std::vector<int> framesShown;
    std::string progress;
    std::optional<int> resumeOffered;
    int continuousUnchecked = 0;
};

// A sequencer over fake units with a real status poll: each tick moves the console's clock on by
// one step period, lets the units' own time run on, runs a poll pass when one is due, then steps
// the sequencer while its timer runs. The time of day starts at `kWallStart`.
struct StepRunHarness {
    static constexpr std::chrono::system_clock::time_point kWallStart{
        std::chrono::hours(24 * 365 * 30)};

    void attachIdle(std::initializer_list<int> units);
    // The uploaded move range; runs start at its first frame.
    void setMove(float start, float end);
    void useUnitsOverTime(UnitsOverTime::Durations durations) {
        unitsOverTime.emplace(net, durations);
    }

    void tick();
    void runTicks(int count);
    // Ticks until the Step Status box shows `text`; false when it did not within `limit` ticks.
    bool runUntilShown(std::string_view text, int limit = 2000);
    // The frames whose take was completed ("Exposed frame N"), in order.
    std::vector<int> framesShot() const;
    // Ticks until the step timer stops; false when it still runs after `limit` ticks.
    bool runToEnd(int limit = 2000);

    // The main status line's texts, without the status poll's own.
    std::vector<std::string> mainStatuses() const;
    // Commands one unit received, in order.
    std::vector<std::string> logOf(int unit) const;
    bool stepTimerRunning() const { return timers.isRunning(kStepTimerId); }
    std::chrono::system_clock::time_point wallNow() const {
        return kWallStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                console.clock.now().time_since_epoch());
    }
    // The operator's log as text, without the time of each line.
    std::vector<std::string> logTexts() const;

    FakeUnitNetwork net;
    ConsoleHarness console{net};
    ManualTimerService timers;
    RecordingStepDisplay display;
    // The time of day moves with the console's clock.
    StepSequencer sequencer{console.context, console.supervisor, timers, display,
                            [this] { return wallNow(); }};
    std::optional<UnitsOverTime> unitsOverTime;
    int pollEveryTicks = 1;
    // Shifts the poll passes against the step ticks.
    int pollPhase = 0;
};

}  // namespace orvanta::test_support

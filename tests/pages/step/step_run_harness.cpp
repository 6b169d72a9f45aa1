/*
 * Drives a step sequencer against fake units, one step period at a time, and reads back what the
 * run left behind. Time moves in tick() alone; the run helpers repeat it until a count, a shown
 * text or a stopped timer ends them. The remaining readers filter the display's timeline, the
 * reporter's statuses, the network log and the operator's log into lists a test can compare.
 */
#include "tests/pages/step/step_run_harness.h"

#include <algorithm>

#include "tests/support/log_texts.h"

namespace orvanta::test_support {

std::vector<std::string> RecordingStepDisplay::statuses() const {
    std::vector<std::string> texts;
    for (const auto& [when, text] : timeline) {
        texts.push_back(text);
    }
    return texts;
}

int RecordingStepDisplay::tickOf(std::string_view text) const {
    const auto found = std::find_if(timeline.begin(), timeline.end(),
                                    [&](const auto& entry) { return entry.second == text; });
    return found == timeline.end() ? -1 : found->first;
}

void StepRunHarness::attachIdle(std::initializer_list<int> units) {
    for (int unit : units) {
        net.attach(console.context, unit);
    }
}

void StepRunHarness::setMove(float start, float end) {
    StepSettings& settings = sequencer.settings();
    settings.moveStart = start;
    settings.moveEnd = end;
    // Overwrites the start frame too, so a test that wants another one sets it after this call.
    settings.startFrame = start;
}

void StepRunHarness::tick() {
    // Counted up first, so texts shown during this tick carry its number; those shown before the
    // first tick carry 0.
    ++display.tick;
    console.clock.advance(std::chrono::milliseconds(kStepTimerPeriodMs));
    // The units move on before the poll, and the poll runs before the sequencer, so the sequencer
    // acts on states read in this same tick.
    if (unitsOverTime) {
        unitsOverTime->advance();
    }
    // With pollEveryTicks 4 and pollPhase 1 the passes fall on ticks 3, 7 and 11. pollEveryTicks
    // must not be 0.
    if ((display.tick + pollPhase) % pollEveryTicks == 0) {
        console.supervisor.StatusPoll();
    }
    if (stepTimerRunning()) {
        sequencer.onTimer(kStepTimerId);
    }
}

void StepRunHarness::runTicks(int count) {
    for (int i = 0; i < count; ++i) {
        tick();
    }
}

bool StepRunHarness::runUntilShown(std::string_view text, int limit) {
    for (int i = 0; i < limit; ++i) {
        tick();
        // Looks at the newest text after each tick, so one that was replaced within the same tick
        // is missed.
        if (!display.timeline.empty() && display.timeline.back().second == text) {
            return true;
        }
    }
    return false;
}

// A frame shot again by a later run is listed again, since the timeline spans all runs of the
// harness.
std::vector<int> StepRunHarness::framesShot() const {
    const std::string shot = "Exposed frame ";
    std::vector<int> frames;
    for (const std::string& text : display.statuses()) {
        if (text.starts_with(shot)) {
            frames.push_back(std::stoi(text.substr(shot.size())));
        }
    }
    return frames;
}

// The timer is checked before each tick, so a run that has already stopped returns true without
// one.
bool StepRunHarness::runToEnd(int limit) {
    for (int i = 0; i < limit && stepTimerRunning(); ++i) {
        tick();
    }
    return !stepTimerRunning();
}

std::vector<std::string> StepRunHarness::mainStatuses() const {
    std::vector<std::string> texts;
    std::copy_if(console.reporter.statuses.begin(), console.reporter.statuses.end(),
                 std::back_inserter(texts),
                 [](const std::string& text) { return text.rfind("Tarlo Status ", 0) != 0; });
    return texts;
}

std::vector<std::string> StepRunHarness::logOf(int unit) const {
    // The colon keeps unit 1 from matching lines of a unit 10.
    const std::string prefix = std::to_string(unit) + ":";
    std::vector<std::string> commands;
    for (const std::string& line : net.log()) {
        if (line.rfind(prefix, 0) == 0) {
            commands.push_back(line.substr(prefix.size()));
        }
    }
    return commands;
}

std::vector<std::string> StepRunHarness::logTexts() const {
    return LogTexts(console.context.log);
}

}  // namespace orvanta::test_support

/*
 * Folds repeated presses of one stop into a run, so that a flood of them costs the log a few lines
 * and a count. A press comes in through told(), which may log its line, or joined(), which only
 * counts it. A run whose time is up is ended by whichever notices first, lastTold() or the run's
 * own timer through quietCheck(). Both go to end(), which removes the run and logs its count. Runs
 * are found by press name, and a name has at most one at a time.
 */
#include "console/stop_runs.h"

#include <algorithm>
#include <utility>

#include "base/text_helpers.h"

namespace orvanta {

namespace {

using Clock = Scheduler::Clock;

// "18,973"
std::string GroupedCount(std::uint64_t count) {
    std::string digits = std::to_string(count);
    // Works from the right, so a comma put in never shifts the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

// "5 s"; below a second, tenths: "0.3 s".
std::string SpanText(Clock::duration span) {
    const double seconds = std::chrono::duration<double>(span).count();
    if (seconds < 1.0) {
        return FormatBounded("%.1f s", seconds);
    }
    return FormatBounded("%.0f s", seconds);
}

}  // namespace

struct StopRuns::Run {
    std::string pressed;
    Clock::time_point first;
    Clock::time_point last;
    std::uint64_t presses = 0;
    std::string lineLogged;
    Told told;
    TimerHandle quietWatch;
};

StopRuns::StopRuns(OperatorLog& log, Scheduler& clock) : log_(log), clock_(clock) {}

StopRuns::~StopRuns() = default;

const StopRuns::Told* StopRuns::lastTold(std::string_view pressed) {
    Run* run = find(pressed);
    if (run == nullptr) {
        return nullptr;
    }
    const Clock::time_point now = clock_.now();
    if (now - run->last >= kRunQuiet || now - run->first >= kLongestRun) {
        end(pressed);
        return nullptr;
    }
    // Points into the run: good only until the run ends, and overwritten by the next told() of the
    // same name.
    return &run->told;
}

void StopRuns::told(std::string_view pressed, Told told) {
    // lastTold() comes first so that a run whose time is up logs its count before the new run's
    // first line.
    Run* run = lastTold(pressed) != nullptr ? find(pressed) : nullptr;
    if (run == nullptr) {
        if (runs_.size() >= kMostRuns) {
            const std::string oldest = runs_.front()->pressed;
            end(oldest);
        }
        runs_.push_back(std::make_unique<Run>());
        run = runs_.back().get();
        run->pressed = std::string(pressed);
        run->first = clock_.now();
        watch(*run, kRunQuiet);
    }
    // Compared with the last line logged only, so texts A, B, A give three lines.
    if (told.outcome.text != run->lineLogged) {
        log_.addEvent(told.outcome.text);
        run->lineLogged = told.outcome.text;
    }
    run->told = std::move(told);
    count(*run);
}

void StopRuns::joined(std::string_view pressed) {
    if (Run* run = find(pressed)) {
        count(*run);
    }
}

StopRuns::Runs::iterator StopRuns::entryOf(std::string_view pressed) {
    return std::find_if(runs_.begin(), runs_.end(),
                        [&](const auto& run) { return run->pressed == pressed; });
}

StopRuns::Run* StopRuns::find(std::string_view pressed) {
    const auto found = entryOf(pressed);
    return found == runs_.end() ? nullptr : found->get();
}

void StopRuns::count(Run& run) {
    ++run.presses;
    run.last = clock_.now();
}

// One timer per run, set again for what is left of the quiet rather than at every press.
void StopRuns::watch(Run& run, std::chrono::milliseconds after) {
    run.quietWatch =
        clock_.callAfter(after, [this, pressed = run.pressed] { quietCheck(pressed); });
}

void StopRuns::quietCheck(const std::string& pressed) {
    Run* run = find(pressed);
    if (run == nullptr) {
        return;
    }
    const Clock::time_point now = clock_.now();
    const Clock::time_point quietFrom = run->last + kRunQuiet;
    const Clock::time_point cut = run->first + kLongestRun;
    if (now < quietFrom && now < cut) {
        const Clock::time_point next = std::min(quietFrom, cut);
        // With presses at 0 and 0.7 s, the check at 1 s waits 700 ms more. Rounding up keeps the
        // timer from firing just before the limit.
        watch(*run, std::chrono::ceil<std::chrono::milliseconds>(next - now));
        return;
    }
    end(pressed);
}

void StopRuns::end(std::string_view pressed) {
    const auto found = entryOf(pressed);
    if (found == runs_.end()) {
        return;
    }
    const std::unique_ptr<Run> run = std::move(*found);
    runs_.erase(found);
    // A single press needs no count. Presses at 0, 0.4 and 0.9 s give "x3 in 0.9 s", those with a
    // line of their own included.
    if (run->presses > 1) {
        log_.addEvent(run->pressed + " x" + GroupedCount(run->presses) + " in " +
                      SpanText(run->last - run->first));
    }
}

}  // namespace orvanta

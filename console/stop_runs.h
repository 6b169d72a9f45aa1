#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/operator_log.h"
#include "base/scheduler.h"

namespace orvanta {

// What a stop did: the units it was sent to (or whose Stop in flight took it) and those that
// keep it, what it ended, and its line in the log ("Esc key: Stop sent to Tarlo 1, 2").
struct StopOutcome {
    std::vector<int> sent;
    std::vector<int> kept;
    std::vector<std::string> ended;
    std::string text;
    // The press joined the same stop told before it, whose Stops were all still in flight:
    // nothing was written, ended, logged or told for it.
    bool joined = false;
};

// The log's account of a stop pressed again and again (a desk repeating its stop until it sees
// the reply, a flood): a run is the presses of one stop (one press name), each within
// kRunQuiet of the one before and none more than kLongestRun after the first. The run's first
// press is a line of the log at once, and so is any later press whose line says something new;
// the others are counted, and once the run is over one line tells them all: "Stop (OSC
// /orvanta/stop from 127.0.0.1) x18,973 in 5 s". Time is the scheduler's, so tests move it.
class StopRuns {
public:
    static constexpr std::chrono::milliseconds kRunQuiet{1000};
    static constexpr std::chrono::seconds kLongestRun{60};
    // Runs under way at most; a new one beyond ends the oldest.
    static constexpr std::size_t kMostRuns = 64;

    // The stop told last in a run: what it addressed and what became of it.
    struct Told {
        bool everything = false;
        std::vector<int> addressed;
        StopOutcome outcome;
    };

    StopRuns(OperatorLog& log, Scheduler& clock);
    StopRuns(const StopRuns&) = delete;
    StopRuns& operator=(const StopRuns&) = delete;
    ~StopRuns();

    // The stop told last in the run of `pressed` under way; nothing when no run is (a run whose
    // time is up ends here).
    const Told* lastTold(std::string_view pressed);
    // A press told: one more of its run (or the first of a new one), its line logged unless it is
    // the line the run logged last.
    void told(std::string_view pressed, Told told);
    // A press that joined the stop its run told last: one more of the run, nothing logged.
    void joined(std::string_view pressed);

private:
    struct Run;
    using Runs = std::vector<std::unique_ptr<Run>>;

    Runs::iterator entryOf(std::string_view pressed);
    Run* find(std::string_view pressed);
    void count(Run& run);
    void watch(Run& run, std::chrono::milliseconds after);
    void quietCheck(const std::string& pressed);
    void end(std::string_view pressed);

    OperatorLog& log_;
    Scheduler& clock_;
    Runs runs_;
};

}  // namespace orvanta

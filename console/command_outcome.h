#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/broadcast.h"

namespace orvanta {

class UnitsAnswered;

// What became of an operator's command, in the console's own words, once it is known: refused
// before anything was sent, or sent, with the units that refused it, that it did not reach or
// that did not answer in time.
struct CommandOutcome {
    // What was pressed: "Shoot All", "Forward Run unit 3", "Execute".
    std::string command;
    bool sent = false;
    // A stop (of everything or of some units), whatever pressed it; `command` then names the
    // press ("Esc key", "Stop All").
    bool stop = false;
    // A stop of every unit and everything under way, not of some units only.
    bool stopsEverything = false;
    // A unit refused the command after the others had it, and the take was stopped for it;
    // `text` says so ("Shoot All stopped: Tarlo 4 refused - Illegal run state"), and `refusedBy`
    // names the unit. Told twice: by the stop (`stop` set), then as the command's alarm.
    bool stoppedTake = false;
    // The units the command was written to.
    std::vector<int> units;
    // The acknowledgement ("Shoot sent to All "), why nothing was sent ("Shoot All refused:
    // Tarlo 3 is not ready"), or which units refused what was sent ("Shoot All refused by
    // Tarlo 3 - Illegal run state; taken by Tarlo 1, 2").
    std::string text;
    std::vector<int> refusedBy;
    std::vector<int> notReached;
    // Units that had the command and did not answer it within the reply bound.
    std::vector<int> late;
    // A command that begins a take of its own over the units it was for (a cue's GO): the
    // take's kind ("Cue 3 'Crane up'"); empty for every other command.
    std::string takeKind;

    // Sent, and taken by every unit it was for, each answering in time.
    bool done() const { return sent && refusedBy.empty() && notReached.empty() && late.empty(); }
};

using OutcomeHandler = std::function<void(const CommandOutcome&)>;

// Tells the caller alone: a stop button's own answer, whose stop the stop path has already told
// every listener.
inline void AnswerCaller(const OutcomeHandler& told, const CommandOutcome& outcome) {
    if (told) {
        told(outcome);
    }
}

// Nothing was sent: "<command> refused: <the refusals, joined>".
CommandOutcome Refused(std::string command, const std::vector<std::string>& refusals);
// Sent to units that answered as `answered` says; the text is the acknowledgement naming the
// units not reached, or, when a unit refused, the refusal ("Goto Frame unit 4 refused by Tarlo 4
// - Illegal run state"): the status line shows the acknowledgement all the same, beside the
// refusal's box.
CommandOutcome Sent(std::string command, const UnitsAnswered& answered,
                    const std::string& acknowledgement);

// Tells the outcome of every operator's command to whoever listens (the machine-state bar,
// remote control surfaces), and to the one caller that asked for it.
class CommandOutcomes : public Broadcast<CommandOutcome> {
public:
    void tell(const CommandOutcome& outcome, const OutcomeHandler& caller = {}) const;
};

}  // namespace orvanta

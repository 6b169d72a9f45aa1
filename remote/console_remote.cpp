#include "remote/console_remote.h"

#include <memory>
#include <utility>

#include "base/scoped_flag.h"
#include "console/machine_state.h"
#include "osc/osc_address.h"
#include "pages/step/step_progress.h"

namespace orvanta {

namespace {

// The answer of a stop: done when every unit it addressed was sent its Stop (or has one in
// flight that it joined), and for a stop of one unit, when the console holds that unit.
RemoteAnswer RemoteStopAnswer(const StopPath::Outcome& stopped, bool ofOneUnit = false) {
    return {stopped.kept.empty() && (!ofOneUnit || !stopped.sent.empty()), stopped.text,
            stopped.joined};
}

// Gives `answered` what the operation tells of its outcome. An operation ends without telling
// anything when a stop or a newer press ends it while it waits for its units: its answer then
// says so, when the last copy of the handler goes.
OutcomeHandler AnswerWhenTold(const std::string& command, RemoteAnswered answered) {
    class Pending {
    public:
        Pending(std::string command, RemoteAnswered answered)
            : command_(std::move(command)), answered_(std::move(answered)) {}
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        ~Pending() { give({false, command_ + " ended before the units answered"}); }
        void give(RemoteAnswer answer) {
            if (answered_) {
                std::exchange(answered_, {})(std::move(answer));
            }
        }

    private:
        std::string command_;
        RemoteAnswered answered_;
    };
    auto pending = std::make_shared<Pending>(command, std::move(answered));
    return [pending](const CommandOutcome& outcome) {
        pending->give({outcome.done(), outcome.text});
    };
}

}  // namespace

ConsoleRemote::ConsoleRemote(ConsoleContext& context, UnitSupervisor& supervisor,
                             ControlPage& control, StepSequencer& steps, CuePlayer& cues)
    : context_(context), supervisor_(supervisor), control_(control), steps_(steps), cues_(cues) {}

void ConsoleRemote::command(std::optional<int> unit, RemoteAction action, float frame,
                            const std::string& source, RemoteAnswered answered) {
    const std::string name = RemoteCommandName(action, unit);
    if (action == RemoteAction::Stop) {
        answered(stop(unit, name + " (" + source + ")"));
        return;
    }
    log(source + ": " + name);
    const ScopedFlag remote(context_.orders.remotePress);
    motion(unit, action, frame, AnswerWhenTold(name, std::move(answered)));
}

void ConsoleRemote::motion(std::optional<int> unit, RemoteAction action, float frame,
                           OutcomeHandler told) {
    switch (action) {
        case RemoteAction::ForwardRun:
            return unit ? control_.ForwardRunUnit(*unit, std::move(told))
                        : control_.ForwardRunAll(std::move(told));
        case RemoteAction::BackwardRun:
            return unit ? control_.BackwardRunUnit(*unit, std::move(told))
                        : control_.BackwardRunAll(std::move(told));
        case RemoteAction::GotoFrame:
            return unit ? control_.GotoFrameUnit(*unit, frame, std::move(told))
                        : control_.LoadGotoTargetAll(frame, std::move(told));
        case RemoteAction::Goto:
            return unit ? control_.GotoUnit(*unit, std::move(told))
                        : control_.GotoAll(std::move(told));
        case RemoteAction::Shoot:
            return unit ? control_.ShootUnit(*unit, std::move(told))
                        : control_.ShootAll(std::move(told));
        case RemoteAction::Stop:
            return;
    }
}

// The cue is found by its number, or is the one selected for a GO without a number.
void ConsoleRemote::cue(RemoteCueAction action, const std::optional<std::string>& number,
                        const std::string& source, RemoteAnswered answered) {
    const bool go = action == RemoteCueAction::Go;
    const std::string name =
        std::string(go ? "Cue GO" : "Cue Load") + (number ? " " + *number : std::string());
    log(source + ": " + name);
    std::optional<int> index = cues_.selected();
    std::string missing = "No cue selected";
    if (number) {
        const std::optional<CueNumber> parsed = CueNumber::Parse(*number);
        index = parsed ? cues_.list().indexOf(*parsed) : std::nullopt;
        missing = "No cue " + (parsed ? parsed->text() : *number);
    }
    if (!index) {
        answered({false, missing});
        return;
    }
    const ScopedFlag remote(context_.orders.remotePress);
    OutcomeHandler told = AnswerWhenTold(name, std::move(answered));
    if (go) {
        cues_.Go(*index, std::move(told));
    } else {
        cues_.Load(*index, std::move(told));
    }
}

std::vector<RemoteCue> ConsoleRemote::cues() const {
    std::vector<RemoteCue> cues;
    for (const Cue& cue : cues_.list().cues()) {
        cues.push_back({cue.number.text(), cue.name, static_cast<int>(cue.units().size())});
    }
    return cues;
}

void ConsoleRemote::step(RemoteStepAction action, const std::string& source,
                         RemoteAnswered answered) {
    const std::string name = RemoteStepName(action);
    if (action == RemoteStepAction::Stop) {
        answered(stop(std::nullopt, name + " (" + source + ")"));
        return;
    }
    log(source + ": " + name);
    OutcomeHandler told = AnswerWhenTold(name, std::move(answered));
    const ScopedFlag remote(context_.orders.remotePress);
    switch (action) {
        case RemoteStepAction::Execute:
            return steps_.StartStepping(std::move(told));
        case RemoteStepAction::ForwardStep:
            return steps_.ForwardStep(std::move(told));
        case RemoteStepAction::Resume:
            return steps_.ResumeStepping(std::move(told));
        case RemoteStepAction::Stop:
            return;
    }
}

// Exactly as the stop keys: the stepping run's continuous mode ends too.
RemoteAnswer ConsoleRemote::stopEverything(const std::string& source) {
    return RemoteStopAnswer(supervisor_.StopKeyPressed(source));
}

// As the Stop All, Stop (Step page) and per-unit Stop buttons: through the stop path.
RemoteAnswer ConsoleRemote::stop(std::optional<int> unit, const std::string& pressed) {
    if (unit) {
        return RemoteStopAnswer(supervisor_.StopUnits({*unit}, pressed), true);
    }
    return RemoteStopAnswer(supervisor_.StopEverything(pressed));
}

std::vector<RemoteUnitReport> ConsoleRemote::connectedUnits() const {
    std::vector<RemoteUnitReport> reports;
    for (const int unit : ConnectedUnits(context_)) {
        reports.push_back(unitReport(unit));
    }
    return reports;
}

RemoteUnitReport ConsoleRemote::unitReport(int unit) const {
    const UnitSlot& slot = context_.unitTable.units[unit];
    if (!context_.unitTable.isConnected(unit)) {
        return {unit, "Not Connected", 0, 0.0f, false, slot.label, slot.inTake};
    }
    return {unit,
            RunStateText(slot.runState),
            slot.runState,
            slot.framePosition,
            context_.link(unit).isUp(),
            slot.label,
            slot.inTake};
}

RemoteState ConsoleRemote::state() const {
    return {steps_.runActive() ? ProgressText(steps_.figures()) : std::string(),
            UnitListText(context_.unitTable.unitsInTake(), {.ranges = true}), cues_.barText()};
}

void ConsoleRemote::log(const std::string& text) {
    context_.log.addEvent(text);
}

// Told as an outcome that sent nothing, which is what raises an alarm on the bar and to the
// subscribers.
void ConsoleRemote::alarm(const std::string& text) {
    CommandOutcome outcome;
    outcome.command = "Show control";
    outcome.text = text;
    context_.outcomes.tell(outcome);
}

void ConsoleRemote::setRemoteMotionArmed(bool armed) {
    if (armed != armed_) {
        armed_ = armed;
        log(armed ? "Remote motion armed" : "Remote motion disarmed");
    }
}

}  // namespace orvanta

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/console_context.h"
#include "console/unit_supervisor.h"
#include "osc/remote_console.h"
#include "pages/control/control_page.h"
#include "pages/cues/cue_player.h"
#include "pages/step/step_sequencer.h"

namespace orvanta {

// The console as remote control surfaces see it, over the very operations its buttons and keys
// use: the Control page's commands, the step run's, the cues' and the stop path. A remote command
// is refused, shown and logged exactly as its button, but raises no box: its refusals are alarms
// and lines of the log, and it is answered with what became of it as soon as that is known.
// The log names where each remote command and stop came from.
class ConsoleRemote final : public RemoteConsole {
public:
    // Remote motion starts disarmed.
    ConsoleRemote(ConsoleContext& context, UnitSupervisor& supervisor, ControlPage& control,
                  StepSequencer& steps, CuePlayer& cues);
    ConsoleRemote(const ConsoleRemote&) = delete;
    ConsoleRemote& operator=(const ConsoleRemote&) = delete;

    void command(std::optional<int> unit, RemoteAction action, float frame,
                 const std::string& source, RemoteAnswered answered) override;
    void step(RemoteStepAction action, const std::string& source, RemoteAnswered answered) override;
    void cue(RemoteCueAction action, const std::optional<std::string>& number,
             const std::string& source, RemoteAnswered answered) override;
    std::vector<RemoteCue> cues() const override;
    RemoteAnswer stopEverything(const std::string& source) override;
    std::vector<RemoteUnitReport> connectedUnits() const override;
    RemoteUnitReport unitReport(int unit) const override;
    bool remoteMotionArmed() const override { return armed_; }
    RemoteState state() const override;
    void log(const std::string& text) override;
    void alarm(const std::string& text) override;

    // The operator's "Remote motion" switch; every change is logged.
    void setRemoteMotionArmed(bool armed);

private:
    void motion(std::optional<int> unit, RemoteAction action, float frame, OutcomeHandler told);
    // A stop of some units or of everything (`pressed` names it in the log), answered at once.
    RemoteAnswer stop(std::optional<int> unit, const std::string& pressed);

    ConsoleContext& context_;
    UnitSupervisor& supervisor_;
    ControlPage& control_;
    StepSequencer& steps_;
    CuePlayer& cues_;
    bool armed_ = false;
};

}  // namespace orvanta

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/task.h"
#include "console/command_outcome.h"
#include "console/console_context.h"
#include "console/operations.h"
#include "console/unit_supervisor.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

// The control of the Control page that its logic writes to.
class ControlPageView {
public:
    virtual ~ControlPageView() = default;
    // Shows `text` in the Goto Frame edit. The page has already read the text, so a view that
    // reports its own change back through UpdateGotoFrame does no harm.
    virtual void setGotoFrameText(std::string_view text) = 0;
};

// The Control page without its widgets: running, positioning, shooting and stopping units one
// at a time or all together, and loading a common goto frame. Every readiness decision rests
// on the unit table as the last status poll left it; refusals go to the status line. What
// became of each command is also told as a CommandOutcome: to the context's listeners and to
// `told`, for a caller that asks (a remote control surface).
class ControlPage {
public:
    ControlPage(ConsoleContext& context, UnitSupervisor& supervisor);

    // When the page's window is first created: the goto frame starts at 0, shown as "0" in
    // `view`, which must outlive the page.
    void Initialise(ControlPageView& view);
    // Whether Initialise has run; the page switch creates the window only once.
    bool created() const { return created_; }

    // The per-unit buttons, `unit` being the index 0..9 of the button's column.
    void ForwardRunUnit(int unit, OutcomeHandler told = {});
    void BackwardRunUnit(int unit, OutcomeHandler told = {});
    void GotoUnit(int unit, OutcomeHandler told = {});
    void ShootUnit(int unit, OutcomeHandler told = {});
    void StopUnit(int unit, OutcomeHandler told = {});
    // One unit is sent a goto frame, refused like Goto Frame while the unit is in a run state
    // (no button: for remote control surfaces).
    void GotoFrameUnit(int unit, float frame, OutcomeHandler told = {});

    void ForwardRunAll(OutcomeHandler told = {});
    // Every connected unit runs backwards, refused like Forward Run All (no button: for remote
    // control surfaces).
    void BackwardRunAll(OutcomeHandler told = {});
    void GotoAll(OutcomeHandler told = {});
    void ShootAll(OutcomeHandler told = {});
    void AllStop(const OutcomeHandler& told = {});
    // The Goto Frame button: every connected unit is sent the frame in the Goto Frame edit, or
    // `frame` when one is given.
    void LoadGotoTargetAll(std::optional<float> frame = std::nullopt, OutcomeHandler told = {});
    void RepeatRunAll();

    // Every change of the Goto Frame edit's text.
    void UpdateGotoFrame(std::string_view text);

private:
    Task<void> runAllUnits(const char* command, command::Request request, std::string sent,
                           OutcomeHandler told);

    ConsoleContext& context_;
    UnitSupervisor& supervisor_;
    ControlPageView* view_ = nullptr;
    bool created_ = false;
    float gotoFrame_ = 0.0f;
    Operations operations_;
};

}  // namespace orvanta

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// The console's answer to a remote command, in its own words.
struct RemoteAnswer {
    bool done = false;
    std::string text;
    // A stop that joined the same stop still being delivered: nothing new went to the units, so
    // nothing new goes to the stop peers.
    bool joined = false;
};
using RemoteAnswered = std::function<void(RemoteAnswer)>;

enum class RemoteAction { ForwardRun, BackwardRun, GotoFrame, Goto, Shoot, Stop };
enum class RemoteStepAction { Execute, ForwardStep, Resume, Stop };
enum class RemoteCueAction { Go, Load };

// One cue of the list: its number ("2.5"), its name, and how many units it takes.
struct RemoteCue {
    std::string number;
    std::string name;
    int units = 0;
};

// The cue last loaded or gone: "loaded", "running", "complete" or "stopped" (or "loading"), and
// the seconds it has left while it runs.
struct RemoteCueState {
    std::string number;
    std::string name;
    std::string state;
    float secondsLeft = 0.0f;

    bool operator==(const RemoteCueState&) const = default;
};

struct RemoteUnitReport {
    int unit = 0;  // 0..9
    std::string stateText;
    int runState = 0;
    float frame = 0.0f;
    bool linkUp = false;
    // The operator's name of the unit (empty for none), and whether it is in the take.
    std::string name;
    bool inTake = true;
};

// What the console runs besides the units' own states, for /orvanta/state.
struct RemoteState {
    // "Frame 3 of 25, exposures 6 of 50, ..."; empty without an active step run.
    std::string stepRun;
    // The connected units in the take, as the operator numbers them: "1-3, 5, 7-10".
    std::string take;
    // "Cue 3 'Crane up' running, 2.1 s left"; empty without a cue loading, loaded or running.
    std::string cue;
};

// What a remote control surface may do with the console; implemented over the console's own
// operations, so a remote command has the same refusals, boxes, log lines and stop rules as
// the button it stands for.
class RemoteConsole {
public:
    virtual ~RemoteConsole() = default;
    // `unit` 0..9, or nothing for all units. `frame` only for GotoFrame. `source` names the
    // sender for the log. `answered` is called exactly once, possibly later (after the units
    // replied).
    virtual void command(std::optional<int> unit, RemoteAction action, float frame,
                         const std::string& source, RemoteAnswered answered) = 0;
    virtual void step(RemoteStepAction action, const std::string& source,
                      RemoteAnswered answered) = 0;
    // GO or Load of the cue numbered `number` ("2.5"); GO without a number goes to the cue
    // selected on the Cues page. Answered like `command`.
    virtual void cue(RemoteCueAction action, const std::optional<std::string>& number,
                     const std::string& source, RemoteAnswered answered) = 0;
    // The cue list, in its order.
    virtual std::vector<RemoteCue> cues() const = 0;
    // A stop from a remote surface or a peer console: everything stops, exactly as the stop
    // keys.
    virtual RemoteAnswer stopEverything(const std::string& source) = 0;
    virtual std::vector<RemoteUnitReport> connectedUnits() const = 0;
    virtual RemoteUnitReport unitReport(int unit) const = 0;
    virtual bool remoteMotionArmed() const = 0;
    virtual RemoteState state() const = 0;
    // A line in the operator's log.
    virtual void log(const std::string& text) = 0;
    // An alarm of show control's own ("Stop not confirmed by peer 192.168.1.20:9000"): on the
    // machine-state bar until acknowledged, and to the subscribers.
    virtual void alarm(const std::string& text) = 0;
};

// What the console tells remote control surfaces of its own accord.
class RemoteFeedback {
public:
    virtual ~RemoteFeedback() = default;
    // At each of the status poll's news (a pass's replies in, a unit's new state or frame):
    // subscribers get the states and frames that changed.
    virtual void unitsPolled() = 0;
    // A lost unit, a refusal or a stop: every subscriber gets /orvanta/alarm with `text`.
    virtual void alarm(const std::string& text) = 0;
    // Each stop of everything pressed on this console, from any source: forwarded to the stop
    // peers unless `fromPeer`. A stop that came in over OSC is forwarded by OSC itself, so the
    // call made for it while the console obeys it forwards nothing more.
    virtual void stopPressed(const std::string& source, bool fromPeer) = 0;
    // The operator armed or disarmed remote motion: subscribers get /orvanta/armed.
    virtual void armingChanged(bool armed) = 0;
    // The played cue's state changed, or its time left while it runs: every subscriber gets
    // /orvanta/cue/state.
    virtual void cueState(const RemoteCueState& state) = 0;
};

}  // namespace orvanta

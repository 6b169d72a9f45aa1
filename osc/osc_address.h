#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "osc/remote_console.h"

namespace orvanta {

// Units as OSC numbers them, 1 to 10, like the operator.
inline constexpr int kOscFirstUnit = 1;
inline constexpr int kOscLastUnit = 10;

// What an OSC address asks of the console.
enum class OscRequestKind {
    AllUnits,        // /orvanta/all/<action>
    OneUnit,         // /orvanta/unit/N/<action>
    Step,            // /orvanta/step/<step action>
    StopEverything,  // /orvanta/stop
    UnitStatus,      // /orvanta/unit/N/status
    Status,          // /orvanta/status
    Subscribe,       // /orvanta/subscribe
    Unsubscribe,     // /orvanta/unsubscribe
    Confirm,         // /orvanta/confirm: a subscriber echoing the console's token
    Subscriptions,   // /orvanta/subscriptions
    Ping,            // /orvanta/ping
    State,           // /orvanta/state
    CueGo,           // /orvanta/cue/go [number]
    CueLoad,         // /orvanta/cue/load number
    CueList,         // /orvanta/cue/list
    // One of the addresses the console itself sends (/orvanta/reply, /orvanta/alarm,
    // /orvanta/pong, /orvanta/armed, /orvanta/unit/N/state and .../frame, /orvanta/cue/state and
    // /orvanta/cue/entry): never answered, so that two consoles never answer each other's
    // answers.
    Answer,
    NoSuchUnit,  // a unit address whose N is not 1 to 10
    Unknown,
};

struct OscRequest {
    OscRequestKind kind = OscRequestKind::Unknown;
    int unit = 0;  // 0..9, for OneUnit and UnitStatus
    RemoteAction action = RemoteAction::Stop;
    RemoteStepAction stepAction = RemoteStepAction::Stop;

    // A stop of any kind: acted on at once, armed or not, even inside a bundle or a flood.
    bool isStop() const;
    // A command that may set a unit moving, refused unless remote motion is armed.
    bool isMotion() const;
};

// Reads an address literally: OSC patterns (*, ?, [...], {...}) are read by
// MatchingAddresses.
OscRequest ParseOscAddress(std::string_view address);

// Whether `address` holds one of the characters of an OSC pattern.
bool IsOscPattern(std::string_view address);
// Every address the console answers that `pattern` matches, as liblo matches patterns, each
// once; the addresses the console itself sends are never among them.
std::vector<std::string> MatchingAddresses(std::string_view pattern);

// The names the console gives the commands: "Forward Run", "Goto Frame", "Forward Step".
std::string_view ActionName(RemoteAction action);
std::string_view StepActionName(RemoteStepAction action);

// What the log and the replies call a unit (index) and a remote command: "Tarlo 3"; "Shoot All"
// for every unit in the take, "Goto Frame Tarlo 3" for one unit; "Step Execute".
std::string RemoteUnitName(int unit);
std::string RemoteCommandName(RemoteAction action, std::optional<int> unit);
std::string RemoteStepName(RemoteStepAction action);

}  // namespace orvanta

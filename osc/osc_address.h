#pragma once

#include <optional>
#include <string>
#include <string_view>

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
    // One of the addresses the console itself sends (/orvanta/reply, /orvanta/alarm,
    // /orvanta/unit/N/state and .../frame): never answered, so that two consoles never answer
    // each other's answers.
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

// Reads an address literally: OSC patterns (*, ?, [...], {...}) match nothing, so one message
// never fans out into several commands.
OscRequest ParseOscAddress(std::string_view address);

// The names the console gives the commands: "Forward Run", "Goto Frame", "Forward Step".
std::string_view ActionName(RemoteAction action);
std::string_view StepActionName(RemoteStepAction action);

// What the log and the replies call a unit (index) and a remote command: "Tarlo 3"; "Shoot All"
// for every unit in the take, "Goto Frame Tarlo 3" for one unit; "Step Execute".
std::string RemoteUnitName(int unit);
std::string RemoteCommandName(RemoteAction action, std::optional<int> unit);
std::string RemoteStepName(RemoteStepAction action);

}  // namespace orvanta

/*
 * Turns OSC address text into a request the console can act on, and turns requests back into the
 * names used in logs and replies. Constant tables drive both directions: parsing strips the root,
 * tries the whole remainder as a fixed address, then splits off an all, step or unit prefix and
 * looks up the verb. Pattern matching takes another path, comparing a pattern part by part with a
 * list of literal addresses built from the same tables. Nothing here runs a command, and text that
 * fits no form comes back as an Unknown request or an empty list.
 */
#include "osc/osc_address.h"

#include <lo/lo.h>

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

namespace orvanta {

namespace {

constexpr std::string_view kRoot = "/orvanta/";

constexpr std::array<std::pair<std::string_view, RemoteAction>, 6> kActions = {{
    {"forward_run", RemoteAction::ForwardRun},
    {"backward_run", RemoteAction::BackwardRun},
    {"goto_frame", RemoteAction::GotoFrame},
    {"goto", RemoteAction::Goto},
    {"shoot", RemoteAction::Shoot},
    {"stop", RemoteAction::Stop},
}};

constexpr std::array<std::pair<std::string_view, RemoteStepAction>, 4> kStepActions = {{
    {"execute", RemoteStepAction::Execute},
    {"forward_step", RemoteStepAction::ForwardStep},
    {"resume", RemoteStepAction::Resume},
    {"stop", RemoteStepAction::Stop},
}};

// The count must equal the number of rows. A larger count would leave a trailing entry with an
// empty name, which the bare "/orvanta/" would then match.
constexpr std::array<std::pair<std::string_view, OscRequestKind>, 17> kConsoleAddresses = {{
    {"stop", OscRequestKind::StopEverything},
    {"status", OscRequestKind::Status},
    {"subscribe", OscRequestKind::Subscribe},
    {"unsubscribe", OscRequestKind::Unsubscribe},
    {"confirm", OscRequestKind::Confirm},
    {"subscriptions", OscRequestKind::Subscriptions},
    {"ping", OscRequestKind::Ping},
    {"state", OscRequestKind::State},
    {"reply", OscRequestKind::Answer},
    {"alarm", OscRequestKind::Answer},
    {"pong", OscRequestKind::Answer},
    {"armed", OscRequestKind::Answer},
    {"cue/go", OscRequestKind::CueGo},
    {"cue/load", OscRequestKind::CueLoad},
    {"cue/list", OscRequestKind::CueList},
    {"cue/state", OscRequestKind::Answer},
    {"cue/entry", OscRequestKind::Answer},
}};

template <typename Value, std::size_t Count>
std::optional<Value> Lookup(const std::array<std::pair<std::string_view, Value>, Count>& table,
                            std::string_view name) {
    for (const auto& [key, value] : table) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// The view returned points at a string literal in the table, so it outlives the call. A value
// without a row gives an empty view.
template <typename Value, std::size_t Count>
std::string_view NameOf(const std::array<std::pair<std::string_view, Value>, Count>& table,
                        Value value) {
    for (const auto& [key, entry] : table) {
        if (entry == value) {
            return key;
        }
    }
    return {};
}

// "3" gives unit index 2; "03", "+3", "11" and words give nothing.
std::optional<int> UnitIndex(std::string_view number) {
    int unit = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), unit);
    // from_chars stops at the first character it can't use, so the end check is what refuses "3x".
    // It also reads "03" as 3, hence the separate test for a leading zero. Empty text and numbers
    // too large for an int come back as errors, and "-1" parses but fails the range.
    if (error != std::errc() || end != number.data() + number.size() || number.starts_with('0') ||
        unit < kOscFirstUnit || unit > kOscLastUnit) {
        return std::nullopt;
    }
    return unit - kOscFirstUnit;
}

// The rest of a unit address after "unit/": "N/<verb>".
OscRequest UnitRequest(std::string_view rest) {
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    const std::string_view verb = rest.substr(slash + 1);
    OscRequest request;
    // The verb is judged before the number: "11/stop" is NoSuchUnit, but "11/jump" is Unknown. The
    // 0 holds the unit's place until the number has been read.
    if (const std::optional<RemoteAction> action = Lookup(kActions, verb)) {
        request = {OscRequestKind::OneUnit, 0, *action};
    } else if (verb == "status") {
        request.kind = OscRequestKind::UnitStatus;
    } else if (verb == "state" || verb == "frame") {
        // Returns ahead of the number check, so "99/state" is still an Answer and not a
        // NoSuchUnit.
        return {OscRequestKind::Answer};
    } else {
        return {};
    }
    const std::optional<int> unit = UnitIndex(rest.substr(0, slash));
    if (!unit) {
        return {OscRequestKind::NoSuchUnit};
    }
    request.unit = *unit;
    return request;
}

// Every address the console answers, spelled out.
std::vector<std::string> ConsoleAddresses() {
    // Yields 91 distinct addresses: 11 fixed ones, 6 for all units, 4 steps, and 7 for each of the
    // 10 units. A verb that UnitRequest accepts outside kActions has to be added here by hand, as
    // "status" is, or patterns will not reach it.
    const std::string root(kRoot);
    std::vector<std::string> addresses;
    for (const auto& [name, kind] : kConsoleAddresses) {
        if (kind != OscRequestKind::Answer) {
            addresses.push_back(root + std::string(name));
        }
    }
    for (const auto& [verb, action] : kActions) {
        addresses.push_back(root + "all/" + std::string(verb));
    }
    for (const auto& [verb, action] : kStepActions) {
        addresses.push_back(root + "step/" + std::string(verb));
    }
    for (int unit = kOscFirstUnit; unit <= kOscLastUnit; ++unit) {
        const std::string prefix = root + "unit/" + std::to_string(unit) + "/";
        for (const auto& [verb, action] : kActions) {
            addresses.push_back(prefix + std::string(verb));
        }
        addresses.push_back(prefix + "status");
    }
    return addresses;
}

// The parts of an address between its slashes.
std::vector<std::string> Parts(std::string_view address) {
    // Owned strings rather than views, because lo_pattern_match needs each part null-terminated.
    // The leading slash gives an empty first part: "/orvanta/stop" becomes "", "orvanta" and
    // "stop".
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t slash = address.find('/'); slash != std::string_view::npos;
         slash = address.find('/', start)) {
        parts.emplace_back(address.substr(start, slash - start));
        start = slash + 1;
    }
    parts.emplace_back(address.substr(start));
    return parts;
}

// OSC 1.0 matches an address part by part, so a '*' never reaches across a slash.
bool PartsMatch(const std::vector<std::string>& address, const std::vector<std::string>& pattern) {
    if (address.size() != pattern.size()) {
        return false;
    }
    for (std::size_t index = 0; index < address.size(); ++index) {
        if (lo_pattern_match(address[index].c_str(), pattern[index].c_str()) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool OscRequest::isStop() const {
    // The kind has to be tested first: action and stepAction default to Stop, so even a Status
    // request carries a Stop that means nothing.
    switch (kind) {
        case OscRequestKind::StopEverything:
            return true;
        case OscRequestKind::AllUnits:
        case OscRequestKind::OneUnit:
            return action == RemoteAction::Stop;
        case OscRequestKind::Step:
            return stepAction == RemoteStepAction::Stop;
        default:
            return false;
    }
}

bool OscRequest::isMotion() const {
    const bool command = kind == OscRequestKind::AllUnits || kind == OscRequestKind::OneUnit ||
                         kind == OscRequestKind::Step || kind == OscRequestKind::CueGo ||
                         kind == OscRequestKind::CueLoad;
    return command && !isStop();
}

OscRequest ParseOscAddress(std::string_view address) {
    if (!address.starts_with(kRoot)) {
        return {};
    }
    const std::string_view rest = address.substr(kRoot.size());
    // Lookup needs the whole remainder to be equal, case included, so "stop" is found here while
    // "all/stop" goes on to the prefixes.
    if (const std::optional<OscRequestKind> kind = Lookup(kConsoleAddresses, rest)) {
        return {*kind};
    }
    if (rest.starts_with("all/")) {
        if (const std::optional<RemoteAction> action = Lookup(kActions, rest.substr(4))) {
            return {OscRequestKind::AllUnits, 0, *action};
        }
    } else if (rest.starts_with("step/")) {
        if (const std::optional<RemoteStepAction> action = Lookup(kStepActions, rest.substr(5))) {
            // The fields are filled by position, so RemoteAction::Stop is only a filler that puts
            // the step action in the fourth field. Reordering OscRequest's members would break
            // these returns.
            return {OscRequestKind::Step, 0, RemoteAction::Stop, *action};
        }
    } else if (rest.starts_with("unit/")) {
        return UnitRequest(rest.substr(5));
    }
    return {};
}

bool IsOscPattern(std::string_view address) {
    // A single one of these characters is enough, even an unpaired closing bracket.
    return address.find_first_of("*?[]{}") != std::string_view::npos;
}

std::vector<std::string> MatchingAddresses(std::string_view pattern) {
    // Built on the first call and kept for the life of the process, since the tables never change.
    // Matches come back as copies in the list's order.
    static const std::vector<std::string> kAddresses = ConsoleAddresses();
    const std::vector<std::string> patternParts = Parts(pattern);
    std::vector<std::string> matching;
    for (const std::string& address : kAddresses) {
        if (PartsMatch(Parts(address), patternParts)) {
            matching.push_back(address);
        }
    }
    return matching;
}

std::string_view ActionName(RemoteAction action) {
    static constexpr std::array<std::pair<std::string_view, RemoteAction>, 6> kNames = {{
        {"Forward Run", RemoteAction::ForwardRun},
        {"Backward Run", RemoteAction::BackwardRun},
        {"Goto Frame", RemoteAction::GotoFrame},
        {"Goto", RemoteAction::Goto},
        {"Shoot", RemoteAction::Shoot},
        {"Stop", RemoteAction::Stop},
    }};
    return NameOf(kNames, action);
}

std::string RemoteUnitName(int unit) {
    // Reverses UnitIndex: index 2 becomes "Tarlo 3". The index is not range-checked.
    return "Tarlo " + std::to_string(unit + kOscFirstUnit);
}

std::string RemoteCommandName(RemoteAction action, std::optional<int> unit) {
    return std::string(ActionName(action)) + (unit ? " " + RemoteUnitName(*unit) : " All");
}

std::string RemoteStepName(RemoteStepAction action) {
    return "Step " + std::string(StepActionName(action));
}

std::string_view StepActionName(RemoteStepAction action) {
    static constexpr std::array<std::pair<std::string_view, RemoteStepAction>, 4> kNames = {{
        {"Execute", RemoteStepAction::Execute},
        {"Forward Step", RemoteStepAction::ForwardStep},
        {"Resume", RemoteStepAction::Resume},
        {"Stop", RemoteStepAction::Stop},
    }};
    return NameOf(kNames, action);
}

}  // namespace orvanta

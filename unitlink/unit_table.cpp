#include "unitlink/unit_table.h"

#include <algorithm>

#include "base/text_helpers.h"

namespace orvanta {

bool UnitTable::anyConnected() const {
    return std::any_of(units.begin(), units.end(),
                       [](const UnitSlot& slot) { return slot.connected == 1; });
}

std::vector<int> UnitTable::unitsInTake() const {
    std::vector<int> taking;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (isConnected(unit) && units[unit].inTake) {
            taking.push_back(unit);
        }
    }
    return taking;
}

PollMark UnitTable::pollMarkNow() const {
    PollMark mark{};
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // With 7 polls begun here, the eighth is the first that can report on commands sent after
        // the mark.
        mark[unit] = units[unit].pollsStarted;
    }
    return mark;
}

std::string UnitListText(std::vector<int> units, UnitListForm form) {
    if (form.ranges) {
        std::sort(units.begin(), units.end());
        units.erase(std::unique(units.begin(), units.end()), units.end());
    }
    std::string list;
    for (std::size_t first = 0; first < units.size();) {
        std::size_t last = first;
        while (form.ranges && last + 1 < units.size() && units[last + 1] == units[last] + 1) {
            ++last;
        }
        if (last < first + 2) {
            last = first;
        }
        list += list.empty() ? (form.ranges ? "" : "Tarlo ") : ", ";
        list += form.names ? UnitNumberAndLabel(*form.names, units[first])
                           : std::to_string(units[first] + 1);
        if (last > first) {
            list += "-" + std::to_string(units[last] + 1);
        }
        first = last + 1;
    }
    return list;
}

std::string UnitNumberAndLabel(const UnitTable& table, int unit) {
    const std::string& label = table.units[unit].label;
    return std::to_string(unit + 1) + (label.empty() ? "" : " " + label);
}

std::string UnitLabelText(const UnitTable& table, int unit) {
    return "Tarlo " + UnitNumberAndLabel(table, unit);
}

std::string UnitBoxTitle(const UnitTable& table, int unit, const std::string& host) {
    return "Unit " + UnitNumberAndLabel(table, unit) + (host.empty() ? "" : " - " + host);
}

std::string RunStateText(std::int16_t runState) {
    switch (runState) {
        case 0:
        case 1:
        case 2:
            return "HHB State";
        case run_state::kGotoReady:
            return "Goto Ready";
        case run_state::kShootReady:
            return "Shoot Ready";
        case run_state::kGoingTo:
            return "Going To";
        case run_state::kPrerolling:
            return "Prerolling";
        case run_state::kRunning:
            return "Running";
        case run_state::kStopping:
        case run_state::kStoppingToo:
            return "Stopping";
        case run_state::kBrowsing:
            return "Browsing";
        case run_state::kExposing:
            return "Exposing";
        default:
            // An unpolled unit's 1000 ends up here and reads "State 1000".
            return FormatBounded("State %d", runState);
    }
}

UnitLook RunStateLook(std::int16_t runState) {
    switch (runState) {
        case run_state::kGotoReady:
        case run_state::kShootReady:
            return UnitLook::Ready;
        case run_state::kGoingTo:
        case run_state::kPrerolling:
        case run_state::kRunning:
        case run_state::kStopping:
        case run_state::kStoppingToo:
        case run_state::kBrowsing:
        case run_state::kExposing:
            return UnitLook::Moving;
        // States 0 to 2 and unlisted numbers look idle, as does 1000, though isBusy counts that as
        // busy. Fault never comes from here, since a run state says nothing about the link.
        default:
            return UnitLook::Idle;
    }
}

UnitLook PolledLook(const UnitSlot& slot) {
    if (slot.frameMoving) {
        return UnitLook::Moving;
    }
    if (slot.runState == run_state::kBrowsing) {
        return UnitLook::Ready;
    }
    return RunStateLook(slot.runState);
}

}  // namespace orvanta

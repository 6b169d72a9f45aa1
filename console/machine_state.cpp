#include "console/machine_state.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/text_helpers.h"

namespace orvanta {

namespace {

constexpr std::string_view kSeparator = " \u00b7 ";
// How the log tells an alarm.
constexpr std::string_view kAlarmPrefix = "Alarm: ";
constexpr std::size_t kMostMessages = 20;

// "Esc key" is "Esc" on the bar, which names the key without saying so.
std::string PressName(std::string pressed) {
    constexpr std::string_view kKey = " key";
    if (pressed.ends_with(kKey)) {
        pressed.resize(pressed.size() - kKey.size());
    }
    return pressed;
}

// "Forward Run All: refused by Tarlo 3, 5; not reached: Tarlo 6; no answer in time: Tarlo 7",
// or nothing for a command that every unit took in time.
std::optional<std::string> HalfDone(const UnitTable& table, const CommandOutcome& outcome) {
    if (outcome.done()) {
        return std::nullopt;
    }
    std::string text = outcome.command + ":";
    const char* separator = " ";
    const auto name = [&](const char* what, const std::vector<int>& units) {
        if (!units.empty()) {
            text += separator + std::string(what) + UnitListText(units, {.names = &table});
            separator = "; ";
        }
    };
    name("refused by ", outcome.refusedBy);
    name("not reached: ", outcome.notReached);
    name("no answer in time: ", outcome.late);
    return text;
}

}  // namespace

MachineState::MachineState(ConsoleContext& context) : context_(context) {
    outcomes_ = context_.outcomes.listen([this](const CommandOutcome& outcome) { heard(outcome); });
    unitEvents_ = context_.unitEvents.listen([this](const UnitEvent& event) { heard(event); });
    OperatorLog::Listener listener;
    listener.added = [this](const LogEntry& entry) { heardMessage(entry); };
    listener.repeated = [this](const LogEntry& entry, std::size_t) { heardMessage(entry); };
    log_ = context_.log.listen(std::move(listener));
}

void MachineState::setActivity(Activity activity) {
    activity_ = std::move(activity);
    if (activity_.jogging) {
        stopConfirmation_.clear();
    }
}

int MachineState::unitsMoving() const {
    int moving = 0;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (context_.isReachable(unit) &&
            RunStateLook(context_.unitTable.units[unit].runState) == UnitLook::Moving) {
            ++moving;
        }
    }
    return moving;
}

std::vector<int> MachineState::unitsNotPolled() const {
    std::vector<int> notPolled;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (context_.unitTable.isConnected(unit) &&
            context_.unitTable.units[unit].runState == kRunStateNotPolled) {
            notPolled.push_back(unit);
        }
    }
    return notPolled;
}

bool MachineState::moving() const {
    return unitsMoving() > 0 || !activity_.stepRun.empty() || activity_.syncMaster ||
           activity_.jogging;
}

std::string MachineState::summary() const {
    int connected = 0;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        connected += context_.unitTable.isConnected(unit) ? 1 : 0;
    }
    std::vector<std::string> parts;
    parts.push_back(connected == 0 ? std::string("No unit connected")
                                   : FormatBounded("Moving %d/%d", unitsMoving(), connected));
    // Said only while some connected unit sits out: a take of every unit is the usual one.
    const auto inTake = static_cast<int>(context_.unitTable.unitsInTake().size());
    if (inTake < connected) {
        parts.push_back(FormatBounded("In take %d/%d", inTake, connected));
    }
    const std::vector<int> notPolled = unitsNotPolled();
    if (!notPolled.empty()) {
        parts.push_back("Not polled yet: " + UnitListText(notPolled, {.ranges = true}));
    }
    const TakeReadiness readiness(context_, mainCommandNeed_);
    if (!readiness.units().empty()) {
        parts.push_back(FormatBounded("%s ready %d/%zu",
                                      std::string(TakeNeedName(mainCommandNeed_)).c_str(),
                                      readiness.readyCount(), readiness.units().size()));
    }
    if (!activity_.stepRun.empty()) {
        parts.push_back(activity_.stepRun);
    }
    if (activity_.syncMaster) {
        parts.push_back(
            FormatBounded(activity_.following ? "Following master %d" : "Syncing to master %d",
                          *activity_.syncMaster + 1));
    }
    if (activity_.jogging) {
        parts.emplace_back("Jogging");
    }
    if (context_.speedSent) {
        parts.push_back(FormatBounded("Speed %d %%", *context_.speedSent));
    }
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : std::string(kSeparator)) + part;
    }
    return text;
}

std::vector<std::string> MachineState::messages() const {
    const Clock::time_point now = context_.scheduler.now();
    std::vector<std::string> shown;
    for (const Message& message : messages_) {
        if (now - message.at < kMessageLifetime) {
            shown.push_back(message.text);
        }
    }
    return shown;
}

void MachineState::acknowledgeAlarms() {
    if (alarms_.empty()) {
        return;
    }
    context_.log.addEvent(FormatBounded("Alarms acknowledged: %zu", alarms_.size()));
    alarms_.clear();
    changed();
}

// A stop is confirmed, never an alarm: units it could not reach owe it, and each of those raises
// its own alarm.
void MachineState::heard(const CommandOutcome& outcome) {
    if (outcome.stop) {
        confirmStop(outcome);
    } else if (!outcome.sent || outcome.stoppedTake) {
        raise(Alarm{outcome.text, std::nullopt, std::nullopt, false});
    } else {
        stopConfirmation_.clear();
        if (const std::optional<std::string> halfDone = HalfDone(context_.unitTable, outcome)) {
            raise(Alarm{*halfDone, std::nullopt, std::nullopt, false});
        }
    }
    changed();
}

void MachineState::confirmStop(const CommandOutcome& outcome) {
    stopConfirmation_ = FormatBounded("Stopped %s (%s): ", ClockTime(context_.log.now()).c_str(),
                                      PressName(outcome.command).c_str());
    if (outcome.units.empty() && outcome.notReached.empty()) {
        stopConfirmation_ += "no unit connected";
        return;
    }
    stopConfirmation_ += outcome.units.empty()
                             ? std::string("Stop sent to no unit")
                             : "Stop sent to " + UnitListText(outcome.units, {.ranges = true});
    if (!outcome.notReached.empty()) {
        stopConfirmation_ += "; not reached: " + UnitListText(outcome.notReached, {.ranges = true});
    }
}

void MachineState::heard(const UnitEvent& event) {
    using Kind = UnitEvent::Kind;
    switch (event.kind) {
        case Kind::Lost:
        case Kind::NotAnswering:
        case Kind::StopOwed:
        case Kind::PollsRefused:
            raise(Alarm{UnitLabelText(context_.unitTable, event.unit) + ": " + event.text,
                        event.unit, event.kind, false});
            break;
        case Kind::PollsAnswered:
            endUnitAlarms(event.unit, {Kind::PollsRefused}, "answered");
            break;
        case Kind::Back:
            endUnitAlarms(event.unit, {Kind::Lost, Kind::NotAnswering}, "back");
            break;
        case Kind::StopSettled:
            endUnitAlarms(event.unit, {Kind::StopOwed}, "stop acknowledged");
            break;
        case Kind::StopForgotten:
            endUnitAlarms(event.unit, {Kind::StopOwed}, "stop forgotten");
            break;
        case Kind::Disconnected:
            endUnitAlarms(event.unit,
                          {Kind::Lost, Kind::NotAnswering, Kind::StopOwed, Kind::PollsRefused},
                          "disconnected");
            break;
    }
    changed();
}

void MachineState::heardMessage(const LogEntry& entry) {
    // The poll's run-state text is no message, and an alarm is on the bar already.
    if (entry.kind == LogKind::PollStatus || entry.kind == LogKind::Alarm) {
        return;
    }
    std::string text = entry.unit
                           ? UnitLabelText(context_.unitTable, *entry.unit) + ": " + entry.text
                           : entry.text;
    // A text may end in a line feed; the bar shows its first line.
    text = text.substr(0, text.find('\n'));
    messages_.push_back(Message{context_.scheduler.now(), std::move(text)});
    if (messages_.size() > kMostMessages) {
        messages_.pop_front();
    }
    changed();
}

// A unit's standing alarm that has not been acknowledged is renewed in place and moves to the
// end; every other alarm is new. Each is stamped, and logged.
void MachineState::raise(Alarm alarm) {
    alarm.text = stamped(alarm.text);
    if (alarm.unit) {
        std::erase_if(alarms_, [&alarm](const Alarm& shown) {
            return shown.unit == alarm.unit && shown.kind == alarm.kind;
        });
    }
    context_.log.addEvent(std::string(kAlarmPrefix) + alarm.text, std::nullopt, LogKind::Alarm);
    alarms_.push_back(std::move(alarm));
    if (alarms_.size() > kMostAlarms) {
        alarms_.pop_front();
    }
}

void MachineState::endUnitAlarms(int unit, const std::vector<UnitEvent::Kind>& kinds,
                                 const char* how) {
    for (Alarm& alarm : alarms_) {
        if (alarm.unit == unit && !alarm.over && alarm.kind &&
            std::find(kinds.begin(), kinds.end(), *alarm.kind) != kinds.end()) {
            alarm.over = true;
            alarm.text += FormatBounded(" (%s at %s)", how, ClockTime(context_.log.now()).c_str());
        }
    }
}

std::string MachineState::stamped(const std::string& text) const {
    return ClockTime(context_.log.now()) + " " + text.substr(0, text.find('\n'));
}

void MachineState::changed() {
    if (changed_) {
        changed_();
    }
}

}  // namespace orvanta

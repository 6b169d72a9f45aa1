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
    // Each listener captures this, so the subscriptions are held as members and end with the
    // object.
    outcomes_ = context_.outcomes.listen([this](const CommandOutcome& outcome) { heard(outcome); });
    unitEvents_ = context_.unitEvents.listen([this](const UnitEvent& event) { heard(event); });
    OperatorLog::Listener listener;
    listener.added = [this](const LogEntry& entry) { heardMessage(entry); };
    // A repeated line is queued as a new message with a new time, so it gets a full lifetime on
    // the bar again.
    listener.repeated = [this](const LogEntry& entry, std::size_t) { heardMessage(entry); };
    log_ = context_.log.listen(std::move(listener));
}

void MachineState::setActivity(Activity activity) {
    activity_ = std::move(activity);
    if (activity_.jogging) {
        forgetStop();
    }
}

int MachineState::unitsMoving() const {
    int moving = 0;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (UnitReportIsCurrent(context_, unit) &&
            PolledLook(context_.unitTable.units[unit]) == UnitLook::Moving) {
            ++moving;
        }
    }
    return moving;
}

std::vector<int> MachineState::unitsStale() const {
    std::vector<int> stale;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (context_.unitTable.isConnected(unit) &&
            context_.unitTable.units[unit].runState != kRunStateNotPolled &&
            !UnitReportIsCurrent(context_, unit)) {
            stale.push_back(unit);
        }
    }
    return stale;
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
    const std::vector<int> stale = unitsStale();
    if (!stale.empty()) {
        parts.push_back("Stale: " + UnitListText(stale, {.ranges = true}));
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
    if (!activity_.jogTarget.empty()) {
        parts.push_back(activity_.jogTarget);
    }
    if (!activity_.cue.empty()) {
        parts.push_back(activity_.cue);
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

// Messages are filtered by age on each call, on the same clock heardMessage stamps them with.
// Nothing calls back when one expires, so it leaves the bar only when the list is asked for again.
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

int MachineState::unacknowledgedAlarms() const {
    return static_cast<int>(std::count_if(alarms_.begin(), alarms_.end(),
                                          [](const Alarm& alarm) { return !alarm.acknowledged; }));
}

void MachineState::acknowledgeAlarms() {
    const int unacknowledged = unacknowledgedAlarms();
    if (unacknowledged == 0) {
        return;
    }
    context_.log.addEvent(FormatBounded("Alarms acknowledged: %d", unacknowledged));
    for (Alarm& alarm : alarms_) {
        alarm.acknowledged = true;
    }
    std::erase_if(alarms_, [](const Alarm& alarm) { return !alarm.active; });
    changed();
}

// A stop is confirmed, never an alarm: units it could not reach owe it, and each of those raises
// its own alarm.
void MachineState::heard(const CommandOutcome& outcome) {
    if (outcome.stop) {
        confirmStop(outcome);
    } else if (!outcome.sent || outcome.stoppedTake) {
        raise(Alarm{outcome.text, std::nullopt, std::nullopt, false, false});
    } else {
        forgetStop();
        if (const std::optional<std::string> halfDone = HalfDone(context_.unitTable, outcome)) {
            raise(Alarm{*halfDone, std::nullopt, std::nullopt, false, false});
        }
    }
    changed();
}

// The stop is pressed before it is told: a unit that owes it no longer has answered it already
// (inside its write); the others are acknowledged as their answers come.
void MachineState::confirmStop(const CommandOutcome& outcome) {
    forgetMessage(outcome.text);
    LastStop stop;
    stop.pressed = FormatBounded("Stopped %s (%s): ", ClockTime(context_.log.now()).c_str(),
                                 PressName(outcome.command).c_str());
    stop.awaited = outcome.units;
    stop.notReached = outcome.notReached;
    lastStop_ = std::move(stop);
    for (int unit : outcome.units) {
        if (!context_.orders.owedStop(unit)) {
            stopAcknowledged(unit);
        }
    }
    describeStop();
}

void MachineState::stopAcknowledged(int unit) {
    for (std::vector<int>* units : {&lastStop_->awaited, &lastStop_->notReached}) {
        if (std::erase(*units, unit) > 0) {
            lastStop_->acknowledged.push_back(unit);
        }
    }
}

void MachineState::describeStop() {
    const LastStop& stop = *lastStop_;
    stopConfirmation_ = stop.pressed;
    if (stop.awaited.empty() && stop.notReached.empty() && stop.acknowledged.empty()) {
        stopConfirmation_ += "no unit connected";
        return;
    }
    // The units still to stop first: a text cut at the bar's edge loses the others.
    std::vector<std::string> parts;
    if (!stop.awaited.empty()) {
        parts.push_back("no answer yet: " + UnitListText(stop.awaited, {.ranges = true}));
    }
    if (!stop.notReached.empty()) {
        parts.push_back("not reached: " + UnitListText(stop.notReached, {.ranges = true}));
    }
    if (!stop.acknowledged.empty()) {
        parts.push_back("acknowledged by " + UnitListText(stop.acknowledged, {.ranges = true}));
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        stopConfirmation_ += (i == 0 ? "" : "; ") + parts[i];
    }
}

void MachineState::forgetStop() {
    lastStop_.reset();
    stopConfirmation_.clear();
}

void MachineState::heard(const UnitEvent& event) {
    using Kind = UnitEvent::Kind;
    switch (event.kind) {
        case Kind::Lost:
        case Kind::NotAnswering:
        case Kind::StopOwed:
        case Kind::PollsRefused:
        case Kind::OpenFailed:
            raise(Alarm{UnitLabelText(context_.unitTable, event.unit) + ": " + event.text,
                        event.unit, event.kind, true, false});
            break;
        case Kind::PollsAnswered:
            endUnitAlarms(event.unit, {Kind::PollsRefused}, "answered");
            break;
        case Kind::Back:
            endUnitAlarms(event.unit, {Kind::Lost, Kind::NotAnswering, Kind::OpenFailed}, "back");
            break;
        case Kind::StopSettled:
            endUnitAlarms(event.unit, {Kind::StopOwed}, "stop acknowledged");
            if (lastStop_) {
                stopAcknowledged(event.unit);
                describeStop();
            }
            break;
        case Kind::StopForgotten:
            endUnitAlarms(event.unit, {Kind::StopOwed}, "stop forgotten");
            break;
        case Kind::Disconnected:
            endUnitAlarms(event.unit,
                          {Kind::Lost, Kind::NotAnswering, Kind::StopOwed, Kind::PollsRefused,
                           Kind::OpenFailed},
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
    // A text may end in a line feed; the bar shows its first line. Said again, it is shown once,
    // as the newest.
    text = text.substr(0, text.find('\n'));
    std::erase_if(messages_, [&text](const Message& shown) { return shown.text == text; });
    messages_.push_back(Message{context_.scheduler.now(), std::move(text)});
    if (messages_.size() > kMostMessages) {
        messages_.pop_front();
    }
    changed();
}

// A unit's standing alarm is renewed, active and unacknowledged again, and moves to the end: a unit
// flapping between lost and back keeps one alarm. Every other alarm is new. Each is stamped, and
// logged, and a message of the same text leaves the message lines.
void MachineState::raise(Alarm alarm) {
    forgetMessage(alarm.text);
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

// The unit's alarms of those kinds clear; one the operator acknowledged already goes.
void MachineState::endUnitAlarms(int unit, const std::vector<UnitEvent::Kind>& kinds,
                                 const char* how) {
    for (Alarm& alarm : alarms_) {
        if (alarm.unit == unit && alarm.active && alarm.kind &&
            std::find(kinds.begin(), kinds.end(), *alarm.kind) != kinds.end()) {
            alarm.active = false;
            alarm.text += FormatBounded(" (%s at %s)", how, ClockTime(context_.log.now()).c_str());
        }
    }
    std::erase_if(alarms_, [](const Alarm& alarm) { return !alarm.active && alarm.acknowledged; });
}

// The log's line that told `text` is on the bar already (an alarm, the last stop): it is no
// message too.
void MachineState::forgetMessage(const std::string& text) {
    const std::string told = text.substr(0, text.find('\n'));
    std::erase_if(messages_, [&told](const Message& shown) { return shown.text == told; });
}

std::string MachineState::stamped(const std::string& text) const {
    // Without a line feed find returns npos, and substr then keeps the whole text.
    return ClockTime(context_.log.now()) + " " + text.substr(0, text.find('\n'));
}

void MachineState::changed() {
    // The callback is empty until onChange sets one, and calling an empty std::function throws.
    if (changed_) {
        changed_();
    }
}

}  // namespace orvanta

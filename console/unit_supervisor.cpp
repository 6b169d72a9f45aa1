#include "console/unit_supervisor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/scheduler.h"
#include "base/scoped_flag.h"
#include "base/text_helpers.h"
#include "base/truncate_to_int.h"
#include "console/jog_repeat.h"
#include "console/send_to_each.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

// Counts a unit's poll as finished however it ends, also when it is cancelled.
class PollUnderWay {
public:
    PollUnderWay(UnitSlot& slot, bool& polling) : slot_(slot), polling_(polling) {
        ++slot_.pollsStarted;
    }
    PollUnderWay(const PollUnderWay&) = delete;
    PollUnderWay& operator=(const PollUnderWay&) = delete;
    ~PollUnderWay() { ++slot_.pollsFinished; }

private:
    UnitSlot& slot_;
    ScopedFlag polling_;
};

std::string LossText(LinkLoss loss) {
    switch (loss) {
        case LinkLoss::ClosedByUnit:
            return "Lost: the connection was closed or reset";
        case LinkLoss::FramingLost:
            return "Lost: a reply that answers no request";
        case LinkLoss::Silent:
            break;
    }
    return "Lost: no reply for 5 s";
}

// "Tarlo 1, 3"
std::string UnitList(const std::vector<int>& units) {
    std::string list = "Tarlo ";
    for (std::size_t i = 0; i < units.size(); ++i) {
        list += (i == 0 ? "" : ", ") + std::to_string(units[i] + 1);
    }
    return list;
}

// "Esc: stopped the step run; Stop sent to Tarlo 1, 2; kept for Tarlo 3 until it is back"
std::string StopText(std::string_view pressed, const std::vector<std::string>& ended,
                     const std::vector<int>& sent, const std::vector<int>& kept) {
    std::string text(pressed);
    text += ':';
    for (std::size_t i = 0; i < ended.size(); ++i) {
        text += (i == 0 ? " stopped " : ", ") + ended[i];
    }
    if (!ended.empty()) {
        text += ';';
    }
    text += sent.empty() ? " no unit to send Stop to" : " Stop sent to " + UnitList(sent);
    if (!kept.empty()) {
        text += "; kept for " + UnitList(kept) + " until it is back";
    }
    return text;
}

// The reply of a stop that went out at once; an error reply raises its box like any other.
Task<void> AwaitStopReply(ConsoleContext& context, PendingExchange stop) {
    co_await AwaitReply(context, std::move(stop));
}

}  // namespace

UnitSupervisor::UnitSupervisor(ConsoleContext& context, UnitStripView& view, TimerService& timers)
    : context_(context),
      view_(view),
      timers_(timers),
      operations_(context, [this] { timers_.stop(kJogRepeatTimerId); }) {
    operations_.Describe("the jog", [this] { return timers_.isRunning(kJogRepeatTimerId); });
    for (int unit = 0; unit < kUnitCount; ++unit) {
        context_.link(unit).onLost = [this, unit](LinkLoss loss) { linkLost(unit, loss); };
    }
}

UnitSupervisor::~UnitSupervisor() {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        context_.link(unit).onLost = nullptr;
    }
}

void UnitSupervisor::Initialise() {
    StatusPrintf(context_.reporter, "Not Connected");
    timers_.start(kStatusPollTimerId, kStatusPollPeriodMs);
}

void UnitSupervisor::onTimer(int timerId) {
    if (timerId == kStatusPollTimerId) {
        StatusPoll();
    } else if (timerId == kJogRepeatTimerId && !jogRoundUnderWay_) {
        // A round falling due while the last one still waits for a unit is dropped.
        operations_.Spawn(jogRound());
    }
}

Task<void> UnitSupervisor::jogRound() {
    const ScopedFlag underWay(jogRoundUnderWay_);
    co_await SendToJogTarget(context_, context_.jogTarget, context_.jogSpeed);
}

void UnitSupervisor::SetStepCanceller(std::function<void()> cancelStepping) {
    cancelStepping_ = std::move(cancelStepping);
}

void UnitSupervisor::StatusPoll() {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // A unit whose last poll still waits, for its reply or inside the error box it raised,
        // is left out this time rather than asked twice.
        if (context_.isReachable(unit) && !watches_[unit].polling) {
            polls_.Spawn(pollUnit(unit));
        }
    }
}

Task<void> UnitSupervisor::pollUnit(int unit) {
    const PollUnderWay underWay(context_.unitTable.units[unit], watches_[unit].polling);
    const CommandFrame status = co_await command::GetStatus(context_, unit);
    // A reply that is no status (an error, or bytes the exchange did not accept) shows nothing.
    if (!IsSuccessfulReply(status)) {
        co_return;
    }
    showPolledState(unit, status);
    showPolledFrame(unit, co_await command::GetFrame(context_, unit));
}

void UnitSupervisor::showPolledState(int unit, const CommandFrame& status) {
    UnitSlot& slot = context_.unitTable.units[unit];
    slot.runState = static_cast<std::int16_t>(status.param);
    view_.setStatusButtonText(unit, RunStateText(slot.runState));
    view_.setStatusLook(unit, RunStateLook(slot.runState));
    view_.setUnitLive(unit, true);
    watchLinkHealth(unit);
}

// The round trips of the unit's latest replies against the best it has shown: a link ten times
// slower than usual is told in the log, and so is its recovery.
void UnitSupervisor::watchLinkHealth(int unit) {
    // Below this a round trip is as good as any: loopback and a quiet studio network.
    constexpr std::chrono::milliseconds kQuickRoundTrip{5};
    constexpr int kSlowFactor = 10;
    constexpr int kRecoveredFactor = 3;
    const UnitLink& link = context_.link(unit);
    UnitWatch& watch = watches_[unit];
    const std::chrono::milliseconds median = link.medianRoundTrip();
    view_.setLinkHealth(
        unit, FormatBounded("link %lld ms, %d late replies", static_cast<long long>(median.count()),
                            link.lateReplies()));
    if (watch.usualRoundTrip.count() == 0 || median < watch.usualRoundTrip) {
        watch.usualRoundTrip = std::max(median, kQuickRoundTrip);
    }
    const auto usual = static_cast<long long>(watch.usualRoundTrip.count());
    if (!watch.linkSlow && median > kSlowFactor * watch.usualRoundTrip) {
        watch.linkSlow = true;
        context_.log.addEvent(FormatBounded("Link slow: replies in %lld ms, usually %lld ms",
                                            static_cast<long long>(median.count()), usual),
                              unit);
    } else if (watch.linkSlow && median <= kRecoveredFactor * watch.usualRoundTrip) {
        watch.linkSlow = false;
        context_.log.addEvent(FormatBounded("Link back to normal: replies in %lld ms",
                                            static_cast<long long>(median.count())),
                              unit);
    }
}

// Only a successful reply is a frame position; a unit's error reply empties the box, and a
// failed exchange or a reply not accepted leaves the last frame shown.
void UnitSupervisor::showPolledFrame(int unit, const CommandFrame& frame) {
    UnitSlot& slot = context_.unitTable.units[unit];
    if (IsSuccessfulReply(frame)) {
        slot.framePosition = frame.values[0];
        view_.setFrameCountText(unit, FormatBounded("%6d", TruncateToInt(slot.framePosition)));
    } else if (IsAcceptedReply(frame) && frame.error != protocol::error_code::kConnectionBroken) {
        view_.setFrameCountText(unit, "");
    }
}

void UnitSupervisor::linkLost(int unit, LinkLoss loss) {
    if (!context_.unitTable.isConnected(unit)) {
        return;
    }
    SetConnectButtonText(unit, "Lost");
    view_.setStatusLook(unit, UnitLook::Fault);
    view_.setUnitLive(unit, false);
    context_.log.addEvent(LossText(loss), unit);
    // A loss while a reconnection runs (its version check answered with junk, say) may come
    // from inside that reconnection: it is left to count the try as failed and go on.
    if (autoReconnect_ && watches_[unit].destination && !watches_[unit].reconnecting) {
        opens_[unit].CancelAll();
        opens_[unit].Spawn(reconnect(unit));
    }
}

namespace {

// Holds a flag raised for as long as it lives: for the whole of a coroutine, whether it ends or
// is destroyed where it waits.
class RaisedFlag {
public:
    explicit RaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RaisedFlag() { flag_ = false; }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace

// Reopens the unit in the background, pausing longer after each failure; the connect button
// counts the pause down. Only the version check (and a stop kept for the unit) is sent: what
// the loss interrupted is not resumed.
Task<void> UnitSupervisor::reconnect(int unit) {
    const RaisedFlag underWay(watches_[unit].reconnecting);
    constexpr std::chrono::seconds kSecond{1};
    std::chrono::seconds pause{1};
    for (;;) {
        for (std::chrono::seconds left = pause; left.count() > 0; left -= kSecond) {
            SetConnectButtonText(
                unit, FormatBounded("Retry %lld s", static_cast<long long>(left.count())));
            co_await Delay(context_.scheduler, kSecond);
        }
        const bool back = co_await OpenUnit(context_, *this, unit, *watches_[unit].destination,
                                            openOptions(unit, OpenKind::Reconnection));
        if (back && context_.link(unit).isUp()) {
            context_.log.addEvent("Reconnected", unit);
            co_return;
        }
        pause = std::min(2 * pause, kLongestReconnectPause);
    }
}

// A stop kept for the unit goes out first thing once it is reached, and is told in the log with
// the time it was pressed.
OpenOptions UnitSupervisor::openOptions(int unit, OpenKind kind) {
    OpenOptions options;
    options.kind = kind;
    if (const auto pressedAt = watches_[unit].stopWhileAway) {
        options.stopFirst = [this, unit, pressedAt] {
            watches_[unit].stopWhileAway.reset();
            context_.log.addEvent(FormatBounded("Stop pressed at %s sent on reconnection",
                                                ClockTime(*pressedAt).c_str()),
                                  unit);
        };
    }
    return options;
}

void UnitSupervisor::Open(int unit, const UnitDestination& destination) {
    watches_[unit].destination = destination;
    opens_[unit].CancelAll();
    opens_[unit].Spawn(openByOperator(unit, destination));
}

Task<void> UnitSupervisor::openByOperator(int unit, UnitDestination destination) {
    co_await OpenUnit(context_, *this, unit, std::move(destination),
                      openOptions(unit, OpenKind::ByOperator));
}

void UnitSupervisor::MarkUnitConnected(int unit, std::string_view text) {
    view_.setConnectButtonText(unit, text.empty() ? std::string_view("Connected") : text);
    context_.unitTable.units[unit].connected = 1;
}

void UnitSupervisor::SetConnectButtonText(int unit, std::string_view text) {
    view_.setConnectButtonText(unit, text);
}

// The operator took the unit out of the console: retries end, and a stop kept for it is
// forgotten.
void UnitSupervisor::DisconnectUnit(int unit) {
    opens_[unit].CancelAll();
    watches_[unit].stopWhileAway.reset();
    const bool wasConnected = context_.unitTable.isConnected(unit);
    context_.link(unit).close();
    context_.unitTable.units[unit].connected = 0;
    view_.setConnectButtonText(unit, "Disconnected");
    view_.setUnitLive(unit, false);
    if (wasConnected) {
        context_.log.addEvent("Disconnected", unit);
    }
}

void UnitSupervisor::StopKeyPressed(std::string_view pressed) {
    if (cancelStepping_) {
        cancelStepping_();
    }
    StopEverything(pressed);
}

void UnitSupervisor::StopEverything(std::string_view pressed) {
    ++context_.stopsPressed;
    const std::vector<std::string> ended = StopEveryOperation(context_);
    stopUnitsAndLog(pressed, ended);
}

void UnitSupervisor::StopEveryUnit(std::string_view why) {
    stopUnitsAndLog(why, {});
}

void UnitSupervisor::stopUnitsAndLog(std::string_view why, const std::vector<std::string>& ended) {
    std::vector<int> sent;
    std::vector<int> kept;
    for (int unit : ConnectedUnits(context_)) {
        (stopUnit(unit) ? sent : kept).push_back(unit);
    }
    context_.log.addEvent(StopText(why, ended, sent, kept));
}

bool UnitSupervisor::stopUnit(int unit) {
    if (!context_.link(unit).isUp()) {
        watches_[unit].stopWhileAway = context_.log.now();
        return false;
    }
    context_.replies.Spawn(AwaitStopReply(context_, command::SendStopNow(context_, unit)));
    return true;
}

void UnitSupervisor::StepSpeed(int direction) {
    const int stepped = context_.speedPercent + direction * kSpeedKeyStep;
    context_.speedPercent = static_cast<std::int16_t>(std::clamp(stepped, 0, 100));
    const float fraction = static_cast<float>(context_.speedPercent) / 100.0f;
    operations_.Spawn(SendToEachAtOnce(context_, ConnectedUnitList(context_),
                                       protocol::command_code::kSetSpeed, 0, fraction));
}

}  // namespace orvanta

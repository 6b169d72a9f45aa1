#include "console/unit_supervisor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/completion.h"
#include "base/scheduler.h"
#include "base/scoped_flag.h"
#include "base/text_helpers.h"
#include "base/truncate_to_int.h"
#include "console/command_units.h"
#include "console/jog_repeat.h"
#include "console/take_readiness.h"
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

// What the exchange shows in a box when the caller lets it: an accepted reply with an error.
bool RaisesErrorBox(const UnitReply& reply) {
    return reply.answered() && IsAcceptedReply(reply.frame) && reply.frame.error != 0;
}

// A box text without its line feed, for a line of the log.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// A status reply that echoes its command with the magic and no error carries the run state in
// its param, whatever its value count says: the status request itself carries no value.
bool CarriesRunState(const UnitReply& status) {
    return status.answered() && status.frame.magic == kFrameMagic && status.frame.error == 0;
}

std::string LossReason(LinkLoss loss) {
    switch (loss) {
        case LinkLoss::ClosedByUnit:
            return "the connection was closed or reset";
        case LinkLoss::FramingLost:
            return "a reply that answers no request";
        case LinkLoss::Silent:
            break;
    }
    return "no reply for 5 s";
}

std::string LossText(LinkLoss loss) {
    return "Lost: " + LossReason(loss);
}

// Why a reconnection's try failed, when the Open itself has not said so (a refused connect and
// a name not found are told as they happen).
std::optional<std::string> FailedTryText(OpenOutcome outcome, std::optional<LinkLoss> loss) {
    if (outcome == OpenOutcome::NotAnswered) {
        return "Reconnection not answered: the unit accepted the connection but did not answer "
               "its version request";
    }
    if (loss) {
        return "Reconnection failed: " + LossReason(*loss);
    }
    return std::nullopt;
}

// "Stale 1.5 s", "Stale 12 s", "Stale 3 min", "Stale 2 h": how old the shown state is.
std::string StaleText(Scheduler::Clock::duration age) {
    using std::chrono::duration_cast;
    const double seconds = std::chrono::duration<double>(age).count();
    if (seconds < 10) {
        return FormatBounded("Stale %.1f s", std::floor(seconds * 10) / 10);
    }
    if (age < std::chrono::minutes(1)) {
        return FormatBounded("Stale %lld s", static_cast<long long>(
                                                 duration_cast<std::chrono::seconds>(age).count()));
    }
    if (age < std::chrono::hours(1)) {
        return FormatBounded(
            "Stale %lld min",
            static_cast<long long>(duration_cast<std::chrono::minutes>(age).count()));
    }
    return FormatBounded("Stale %lld h",
                         static_cast<long long>(duration_cast<std::chrono::hours>(age).count()));
}

std::chrono::milliseconds LongestReplyBound(ConsoleContext& context,
                                            const std::vector<int>& units) {
    std::chrono::milliseconds longest{0};
    for (int unit : units) {
        longest = std::max(longest, context.link(unit).replyTimeout);
    }
    return longest;
}

}  // namespace

UnitSupervisor::UnitSupervisor(ConsoleContext& context, UnitStripView& view, TimerService& timers)
    : context_(context),
      view_(view),
      timers_(timers),
      stopPath_(context, *this),
      operations_(context, [this] { timers_.stop(kJogRepeatTimerId); }) {
    operations_.Describe("the jog", [this] { return timers_.isRunning(kJogRepeatTimerId); });
    for (int unit = 0; unit < kUnitCount; ++unit) {
        context_.link(unit).onLost = [this, unit](LinkLoss loss) { linkLost(unit, loss); };
    }
    context_.stopPath = &stopPath_;
}

UnitSupervisor::~UnitSupervisor() {
    context_.stopPath = nullptr;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        context_.link(unit).onLost = nullptr;
    }
}

void UnitSupervisor::Initialise() {
    StatusPrintf(context_.reporter, "Not Connected");
    for (int unit = 0; unit < kUnitCount; ++unit) {
        view_.setUnitName(unit, context_.unitTable.units[unit].label);
        view_.setUnitInTake(unit, context_.unitTable.units[unit].inTake);
    }
    timers_.start(kStatusPollTimerId, kStatusPollPeriodMs);
}

void UnitSupervisor::onTimer(int timerId) {
    if (timerId == kStatusPollTimerId) {
        StatusPoll();
    } else if (timerId == kJogRepeatTimerId && !jogRoundUnderWay_ &&
               timers_.isRunning(kJogRepeatTimerId)) {
        // A round falling due while the last one still waits for a unit is dropped, and so is
        // one whose repeat was stopped since it fell due (a controller's jog ended).
        operations_.Spawn(jogRound());
    }
}

Task<void> UnitSupervisor::jogRound() {
    const ScopedFlag underWay(jogRoundUnderWay_);
    if (context_.jogTicket) {
        co_await SendToJogTarget(&context_, *context_.jogTicket, context_.jogTarget,
                                 context_.jogSpeed);
    }
}

void UnitSupervisor::SetStepCanceller(std::function<void()> cancelStepping) {
    cancelStepping_ = std::move(cancelStepping);
}

void UnitSupervisor::StatusPoll() {
    std::vector<int> asked;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        showStateAge(unit);
        // A unit whose last poll still waits, for its reply or inside the error box it raised,
        // is left out this time rather than asked twice; so is a unit whose reconnection has not
        // yet been answered.
        if (context_.isReachable(unit) && !watches_[unit].polling && !watches_[unit].reconnecting) {
            asked.push_back(unit);
        }
    }
    polls_.Spawn(pollPass(std::move(asked)));
}

// The pass's news are told once every unit it asked has finished its poll, or once the reply
// bound has passed since it began: a poll held up longer (a frame asked late, a box its error
// raised) does not hold back what the others showed, and tells its own news as they come.
Task<void> UnitSupervisor::pollPass(std::vector<int> units) {
    if (units.empty()) {
        polled_.tell(UnitsPolled{});
        co_return;
    }
    Completion<bool> answered;
    const auto pollsLeft = std::make_shared<std::size_t>(units.size());
    const auto pollFinished = [pollsLeft, done = answered.resolver()] {
        if (--*pollsLeft == 0) {
            done(true);
        }
    };
    for (int unit : units) {
        polls_.Spawn(pollUnitOfPass(unit, pollFinished));
    }
    const TimerHandle passBound = context_.scheduler.callAfter(
        LongestReplyBound(context_, units), [done = answered.resolver()] { done(true); });
    co_await answered;
    polled_.tell(UnitsPolled{});
}

Task<void> UnitSupervisor::pollUnitOfPass(int unit, std::function<void()> finished) {
    co_await pollUnit(unit);
    finished();
}

PollFeed::Subscription UnitSupervisor::listenToPolls(std::function<void()> polled) {
    return polled_.listen([polled = std::move(polled)](const UnitsPolled&) { polled(); });
}

Task<void> UnitSupervisor::pollUnit(int unit) {
    UnitSlot& slot = context_.unitTable.units[unit];
    const PollUnderWay underWay(slot, watches_[unit].polling);
    const std::uint64_t pollNumber = slot.pollsStarted;
    const UnitReply status = co_await pollRequest(unit, command::GetStatus());
    noteAnswerInTime(unit, status);
    // A reply that is no status (an error, or bytes the exchange did not accept) shows nothing.
    if (!CarriesRunState(status)) {
        notePollRefused(unit, status);
        co_return;
    }
    slot.lastPollAnswered = pollNumber;
    slot.lastPollReplyAt = context_.scheduler.now();
    showPolledState(unit, status.frame);
    const UnitReply frame = co_await pollRequest(unit, command::GetFrame());
    showPolledFrame(unit, frame);
    if (frame.ok()) {
        notePollAnswered(unit);
    } else {
        notePollRefused(unit, frame);
    }
}

// The first poll a unit refuses raises the refusal's box; while it goes on refusing, its polls
// raise none: the refusal is one alarm instead (notePollRefused), so that a unit refusing every
// poll does not cover the screen, and the stop controls, with a box every half second.
Task<UnitReply> UnitSupervisor::pollRequest(int unit, const command::Request& request) {
    if (watches_[unit].pollRefusal == PollRefusal::None) {
        return command::Send(context_, unit, request);
    }
    return command::SendUnreported(context_, unit, request);
}

// A second refusal in a row, its box seen, becomes the unit's alarm, told once.
void UnitSupervisor::notePollRefused(int unit, const UnitReply& reply) {
    if (!RaisesErrorBox(reply)) {
        return;
    }
    PollRefusal& refusal = watches_[unit].pollRefusal;
    if (refusal == PollRefusal::None) {
        refusal = PollRefusal::BoxRaised;
        return;
    }
    if (refusal == PollRefusal::BoxRaised) {
        refusal = PollRefusal::Alarm;
        const std::string text =
            "Polls refused: " +
            FirstLine(UnitErrorText(reply.frame.major, reply.frame.minor, reply.frame.error));
        context_.log.addEvent(text, unit);
        tellUnitEvent(unit, UnitEvent::Kind::PollsRefused, text);
    }
}

void UnitSupervisor::notePollAnswered(int unit) {
    const PollRefusal refusal = std::exchange(watches_[unit].pollRefusal, PollRefusal::None);
    if (refusal == PollRefusal::Alarm) {
        context_.log.addEvent("Polls answered again", unit);
        tellUnitEvent(unit, UnitEvent::Kind::PollsAnswered, "Polls answered again");
    }
}

void UnitSupervisor::showPolledState(int unit, const CommandFrame& status) {
    UnitSlot& slot = context_.unitTable.units[unit];
    const auto runState = static_cast<std::int16_t>(status.param);
    const bool changed = runState != slot.runState;
    slot.runState = runState;
    view_.setStatusButtonText(unit, RunStateText(slot.runState));
    view_.setStatusLook(unit, PolledLook(slot));
    view_.setUnitLive(unit, true);
    view_.setStateAge(unit, "");
    watchLinkHealth(unit);
    if (changed) {
        polled_.tell(UnitsPolled{});
    }
}

// A unit whose polls go unanswered within the reply bound, poll after poll, may be moving for
// all the console knows: it is shown as not answering, stale, from the third such poll on, and
// as itself again at its first answer in time.
void UnitSupervisor::noteAnswerInTime(int unit, const UnitReply& status) {
    constexpr int kLatePollsBeforeNotAnswering = 3;
    UnitWatch& watch = watches_[unit];
    UnitSlot& slot = context_.unitTable.units[unit];
    slot.pollLate = status.outcome == UnitReply::Outcome::Late;
    if (!slot.pollLate) {
        watch.latePolls = 0;
        if (slot.notAnswering && status.answered()) {
            slot.notAnswering = false;
            SetConnectButtonText(unit, watch.connectedText);
            view_.setUnitAlarm(unit, false);
            context_.log.addEvent("Answering again", unit);
            tellUnitEvent(unit, UnitEvent::Kind::Back, "Answering again");
        }
        return;
    }
    showLinkHealth(unit);
    showStateAge(unit);
    if (++watch.latePolls < kLatePollsBeforeNotAnswering || slot.notAnswering) {
        return;
    }
    slot.notAnswering = true;
    SetConnectButtonText(unit, "Not answering");
    view_.setUnitLive(unit, false);
    view_.setUnitAlarm(unit, true);
    const std::string why =
        FormatBounded("Not answering: no reply within %lld ms to %d polls in a row",
                      static_cast<long long>(context_.link(unit).replyTimeout.count()),
                      kLatePollsBeforeNotAnswering);
    context_.log.addEvent(why, unit);
    tellUnitEvent(unit, UnitEvent::Kind::NotAnswering, why);
}

// A unit whose latest answer is no longer current is drawn stale at once, with the age of what
// it shows, from its first poll that goes unanswered in time and at every poll tick after.
void UnitSupervisor::showStateAge(int unit) {
    const UnitSlot& slot = context_.unitTable.units[unit];
    if (!slot.lastPollReplyAt || UnitReportIsCurrent(context_, unit)) {
        return;
    }
    view_.setUnitLive(unit, false);
    view_.setStateAge(unit, StaleText(context_.scheduler.now() - *slot.lastPollReplyAt));
}

void UnitSupervisor::tellUnitEvent(int unit, UnitEvent::Kind kind, std::string text) {
    context_.unitEvents.tell(UnitEvent{unit, kind, std::move(text)});
}

void UnitSupervisor::showLinkHealth(int unit) {
    const UnitLink& link = context_.link(unit);
    view_.setLinkHealth(unit, FormatBounded("link %lld ms, %d late replies",
                                            static_cast<long long>(link.medianRoundTrip().count()),
                                            link.lateReplies()));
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
    showLinkHealth(unit);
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
void UnitSupervisor::showPolledFrame(int unit, const UnitReply& frame) {
    UnitSlot& slot = context_.unitTable.units[unit];
    if (frame.ok()) {
        slot.lastPollReplyAt = context_.scheduler.now();
        const bool changed = frame.frame.values[0] != slot.framePosition;
        slot.framePosition = frame.frame.values[0];
        slot.frameMoving = changed;
        view_.setFrameCountText(unit, FormatBounded("%6d", TruncateToInt(slot.framePosition)));
        view_.setStatusLook(unit, PolledLook(slot));
        if (changed) {
            polled_.tell(UnitsPolled{});
        }
    } else if (frame.answered() && IsAcceptedReply(frame.frame)) {
        view_.setFrameCountText(unit, "");
    }
}

void UnitSupervisor::linkLost(int unit, LinkLoss loss) {
    if (!context_.unitTable.isConnected(unit)) {
        return;
    }
    // The unit is lost already: a loss while it is reopened is that try failing, and the
    // reconnection tells why.
    if (watches_[unit].reconnecting) {
        watches_[unit].lossDuringTry = loss;
        return;
    }
    SetConnectButtonText(unit, "Lost");
    view_.setStatusLook(unit, UnitLook::Fault);
    showStateAge(unit);
    view_.setUnitLive(unit, false);
    view_.setUnitAlarm(unit, true);
    context_.log.addEvent(LossText(loss), unit);
    tellUnitEvent(unit, UnitEvent::Kind::Lost, LossText(loss));
    if (autoReconnect_ && watches_[unit].destination) {
        opens_[unit].CancelAll();
        opens_[unit].Spawn(reconnect(unit));
    }
}

// Reopens the unit in the background, pausing longer after each failure; the connect button
// keeps saying the unit is lost and counts the pause down ("Lost · retry 4 s"). Only the version
// check (and a stop kept for the unit) is sent: what the loss interrupted is not resumed.
Task<void> UnitSupervisor::reconnect(int unit) {
    const ScopedFlag underWay(watches_[unit].reconnecting);
    constexpr std::chrono::seconds kSecond{1};
    std::chrono::seconds pause{1};
    for (;;) {
        for (std::chrono::seconds left = pause; left.count() > 0; left -= kSecond) {
            SetConnectButtonText(unit, FormatBounded("Lost \u00b7 retry %lld s",
                                                     static_cast<long long>(left.count())));
            co_await Delay(context_.scheduler, kSecond);
        }
        watches_[unit].lossDuringTry.reset();
        const OpenOutcome outcome =
            co_await OpenUnit(context_, *this, unit, *watches_[unit].destination,
                              openOptions(unit, OpenKind::Reconnection));
        if (outcome == OpenOutcome::Reached && context_.link(unit).isUp()) {
            context_.log.addEvent("Reconnected", unit);
            tellUnitEvent(unit, UnitEvent::Kind::Back, "Reconnected");
            co_return;
        }
        if (const std::optional<std::string> why =
                FailedTryText(outcome, watches_[unit].lossDuringTry)) {
            context_.log.add(*why, unit);
        }
        pause = std::min(2 * pause, kLongestReconnectPause);
    }
}

// A stop the unit owes goes out first thing on its new link, asked at the moment the version
// request is written: a stop pressed while the connection was being made counts too. An Open
// that has failed is no unit to stop, even while its box is still open.
OpenOptions UnitSupervisor::openOptions(int unit, OpenKind kind) {
    OpenOptions options;
    options.kind = kind;
    options.versionSent = [this, unit] { stopPath_.UnitReopened(unit); };
    options.failed = [this, unit] { context_.orders.setOpening(unit, false); };
    return options;
}

void UnitSupervisor::Open(int unit, const UnitDestination& destination) {
    watches_[unit].destination = destination;
    opens_[unit].CancelAll();
    opens_[unit].Spawn(openByOperator(unit, destination));
}

namespace {

// The unit counts as being opened until the Open fails or ends, however it ends.
class OpeningUnit {
public:
    OpeningUnit(UnitOrders& orders, int unit) : orders_(orders), unit_(unit) {
        orders_.setOpening(unit_, true);
    }
    OpeningUnit(const OpeningUnit&) = delete;
    OpeningUnit& operator=(const OpeningUnit&) = delete;
    ~OpeningUnit() { orders_.setOpening(unit_, false); }

private:
    UnitOrders& orders_;
    int unit_;
};

}  // namespace

// Until it reports again, what the strip shows of the unit is stale: an Open that fails leaves
// it so.
Task<void> UnitSupervisor::openByOperator(int unit, UnitDestination destination) {
    const OpeningUnit opening(context_.orders, unit);
    view_.setUnitLive(unit, false);
    const OpenOutcome outcome = co_await OpenUnit(context_, *this, unit, std::move(destination),
                                                  openOptions(unit, OpenKind::ByOperator));
    if (outcome == OpenOutcome::Failed) {
        watches_[unit].openFailed = true;
        tellUnitEvent(unit, UnitEvent::Kind::OpenFailed,
                      "Not opened: " + watches_[unit].buttonText);
    }
}

// A unit with a name shows it on its connect button; one without shows where it was reached.
void UnitSupervisor::MarkUnitConnected(int unit, std::string_view text) {
    UnitSlot& slot = context_.unitTable.units[unit];
    watches_[unit].connectedText = !slot.label.empty() ? slot.label
                                   : text.empty()      ? std::string("Connected")
                                                       : std::string(text);
    SetConnectButtonText(unit, watches_[unit].connectedText);
    slot.connected = 1;
    slot.notAnswering = false;
    slot.pollLate = false;
    slot.frameMoving = false;
    watches_[unit].latePolls = 0;
    view_.setUnitAlarm(unit, false);
    if (std::exchange(watches_[unit].openFailed, false)) {
        tellUnitEvent(unit, UnitEvent::Kind::Back, "Connected");
    }
}

void UnitSupervisor::SetInTake(int unit, bool inTake) {
    bool& taking = context_.unitTable.units[unit].inTake;
    if (taking == inTake) {
        return;
    }
    taking = inTake;
    view_.setUnitInTake(unit, inTake);
    // The text names its unit: a line about the unit would name it twice.
    context_.log.addEvent(UnitLabelText(context_.unitTable, unit) +
                          (inTake ? " in the take" : " out of the take"));
}

void UnitSupervisor::SetConnectButtonText(int unit, std::string_view text) {
    watches_[unit].buttonText = text;
    view_.setConnectButtonText(unit, text);
}

// The unit leaves the console before its link closes: an operation whose exchange with it fails
// on the close (a step tick, say) no longer counts it as one to stop.
void UnitSupervisor::DisconnectUnit(int unit) {
    opens_[unit].CancelAll();
    stopPath_.Forget(unit);
    const bool wasConnected = context_.unitTable.isConnected(unit);
    const bool openFailed = std::exchange(watches_[unit].openFailed, false);
    context_.unitTable.units[unit].connected = 0;
    context_.unitTable.units[unit].notAnswering = false;
    watches_[unit].pollRefusal = PollRefusal::None;
    context_.orders.setOpening(unit, false);
    context_.link(unit).close();
    SetConnectButtonText(unit, "Disconnected");
    view_.setUnitLive(unit, false);
    view_.setUnitAlarm(unit, false);
    if (wasConnected || openFailed) {
        context_.log.addEvent("Disconnected", unit);
        tellUnitEvent(unit, UnitEvent::Kind::Disconnected, "Disconnected");
    }
}

StopPath::Outcome UnitSupervisor::StopKeyPressed(std::string_view pressed) {
    if (cancelStepping_) {
        cancelStepping_();
    }
    return StopEverything(pressed);
}

StopPath::Outcome UnitSupervisor::StopEverything(std::string_view pressed) {
    return stopPath_.StopEverything(pressed);
}

StopPath::Outcome UnitSupervisor::StopUnits(const std::vector<int>& units,
                                            std::string_view pressed) {
    return stopPath_.StopUnits(units, pressed);
}

void UnitSupervisor::showOwedStop(int unit, const std::optional<UnitOrders::OwedStop>& owed) {
    const std::string text =
        owed ? FormatBounded("Stop owed since %s (%s)", ClockTime(owed->pressedAt).c_str(),
                             owed->pressed.c_str())
             : std::string();
    view_.setStopOwed(unit, text);
    tellUnitEvent(unit, owed ? UnitEvent::Kind::StopOwed : UnitEvent::Kind::StopSettled, text);
}

void UnitSupervisor::showStopForgotten(int unit, const std::string& text) {
    view_.setStopOwed(unit, "");
    tellUnitEvent(unit, UnitEvent::Kind::StopForgotten, text);
}

namespace {

Task<void> SetSpeedOfEveryUnit(ConsoleContext* context, float fraction) {
    co_await CommandUnits(*context, OrderTicket(context->orders), ConnectedUnits(*context),
                          command::SetSpeed(fraction));
}

}  // namespace

void UnitSupervisor::StepSpeed(int direction) {
    const int stepped = context_.speedPercent + direction * kSpeedKeyStep;
    context_.speedPercent = static_cast<std::int16_t>(std::clamp(stepped, 0, 100));
    const float fraction = static_cast<float>(context_.speedPercent) / 100.0f;
    context_.speedSent = context_.speedPercent;
    context_.log.addEvent(FormatBounded("Speed %d %% sent to every unit (%s key)",
                                        context_.speedPercent, direction > 0 ? "plus" : "minus"));
    operations_.Spawn(SetSpeedOfEveryUnit(&context_, fraction));
}

}  // namespace orvanta

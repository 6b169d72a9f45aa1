/*
 * Takes OSC messages over UDP or TCP, turns them into calls on the RemoteConsole and sends the
 * results back as OSC. Packets from both end in message(), which drops hosts that are not allowed,
 * limits how much an unconfirmed address is sent, expands patterns and passes each address on to
 * dispatch() and handle(). Answers to a request are charged to answering_ and its byte limit,
 * while news for subscribers goes straight to send(). Stops passed on to the peers wait in
 * forwarded_ until a reply, a timeout or a closed connection ends them.
 */
#include "osc/osc_control.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "base/scoped_flag.h"

namespace orvanta {

namespace {

constexpr std::chrono::seconds kLogInterval{60};
// A stop forwarded again within this of the last is one of a run of the same stop, whose
// forwarding is told once.
constexpr std::chrono::seconds kForwardLogInterval{1};
// Used in both directions: reply() sends to it, and peerAnswered() knows a peer's confirmation by
// it, so consoles that forward stops to each other must agree on it.
constexpr std::string_view kReplyAddress = "/orvanta/reply";
constexpr std::string_view kConfirmAddress = "/orvanta/confirm";
// A reply cut to fit loses this many characters at a time.
constexpr std::size_t kCutStep = 4;
// Written by forwardStop() and recognised by obeyStop(); if the two differed, a forwarded stop
// would be taken for a new one and forwarded again.
constexpr std::string_view kForwarded = "forwarded";
constexpr std::size_t kLongestShownAddress = 80;
constexpr int kHighestPort = 65535;

std::string UnitAddress(int unit, std::string_view leaf) {
    return "/orvanta/unit/" + std::to_string(unit + kOscFirstUnit) + "/" + std::string(leaf);
}

// What the log and the replies call a command: "Shoot All", "Goto Tarlo 3", "Step Execute".
std::string CommandName(const OscRequest& request) {
    // Only motionAllowed() asks for this name, and its callers pass unit, cue or step requests, so
    // the default case is a step.
    switch (request.kind) {
        case OscRequestKind::AllUnits:
            return RemoteCommandName(request.action, std::nullopt);
        case OscRequestKind::OneUnit:
            return RemoteCommandName(request.action, request.unit);
        case OscRequestKind::CueGo:
            return "Cue GO";
        case OscRequestKind::CueLoad:
            return "Cue Load";
        default:
            return RemoteStepName(request.stepAction);
    }
}

// An address as texts show it: a long one is cut, since it came from anywhere.
std::string Shown(std::string_view address) {
    // 80 characters are shown whole; 81 become the first 80 and three dots.
    if (address.size() <= kLongestShownAddress) {
        return std::string(address);
    }
    return std::string(address.substr(0, kLongestShownAddress)) + "...";
}

std::string Source(const OscEndpoint& sender) {
    return "OSC from " + sender.text();
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) {
        joined += (joined.empty() ? "" : ", ") + text;
    }
    return joined;
}

std::string Joined(const std::vector<OscEndpoint>& endpoints) {
    std::vector<std::string> texts;
    texts.reserve(endpoints.size());
    for (const OscEndpoint& endpoint : endpoints) {
        texts.push_back(endpoint.text());
    }
    return Joined(texts);
}

std::string UnitCount(std::size_t count) {
    if (count == 0) {
        return "No unit is connected";
    }
    return std::to_string(count) + (count == 1 ? " unit" : " units") + " connected";
}

// The frame of /orvanta/.../goto_frame: one number a float can hold.
std::optional<float> FrameOf(const OscIncoming& incoming) {
    // The range is checked before the cast because converting a double that no float can hold is
    // undefined: 1e39 is finite, yet refused here. NaN and the infinities fail isfinite.
    if (incoming.count() != 1 || !incoming.isNumber(0)) {
        return std::nullopt;
    }
    const double frame = incoming.number(0);
    if (!std::isfinite(frame) || std::fabs(frame) > FLT_MAX) {
        return std::nullopt;
    }
    return static_cast<float>(frame);
}

// The cue number of /orvanta/cue/go and /orvanta/cue/load as a text the console reads: a
// number's thousandths ("2.500"), or a text as it came ("2.5").
std::optional<std::string> CueNumberOf(const OscIncoming& incoming) {
    if (incoming.count() != 1) {
        return std::nullopt;
    }
    if (!incoming.isNumber(0)) {
        return std::string(incoming.string(0));
    }
    const double number = incoming.number(0);
    // Staying below 1e6 keeps the text to at most 11 characters with its three decimals, well
    // inside the buffer.
    if (!std::isfinite(number) || number <= 0 || number >= 1e6) {
        return std::nullopt;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", number);
    return std::string(text);
}

std::optional<int> PortOf(const OscIncoming& incoming) {
    if (incoming.count() != 1 || !incoming.isNumber(0)) {
        return std::nullopt;
    }
    const double port = incoming.number(0);
    // NaN passes the first two comparisons but differs from its own floor, so it is refused too.
    // 9000 is taken, 9000.5 and 0 are not, and the cast below sees only whole numbers from 1 to
    // 65535.
    if (port < 1 || port > kHighestPort || port != std::floor(port)) {
        return std::nullopt;
    }
    return static_cast<int>(port);
}

}  // namespace

OscControl::OscControl(const OscSettings& settings, int port, RemoteConsole& console,
                       Scheduler& clock, OscConfirmations::TokenSource tokens)
    : console_(console),
      clock_(clock),
      server_(port, *this),
      allow_(ParseOscAllow(settings.allow)),
      stopPeers_(ParseOscStopPeers(settings.stopPeers)),
      confirmations_(clock, std::move(tokens)),
      subscriptions_(clock),
      logLimit_(clock, kLogInterval),
      forwardLog_(clock, kForwardLogInterval, LogRateLimit::From::LastSeen),
      budget_(clock, kMessagesPerSecond),
      self_(std::make_shared<OscControl*>(this)) {
    // Runs in the body because it reads allow_, stopPeers_ and server_, which have to be built
    // first.
    logStart(settings, port);
}

OscControl::~OscControl() = default;

void OscControl::receiveWaiting() {
    server_.receiveWaiting(kDatagramsPerTurn);
}

void OscControl::feed(std::span<const std::byte> datagram, const OscEndpoint& sender) {
    server_.feed(datagram, sender);
}

// Only the pointer is kept, so `links` has to outlive its use here. It must be set before
// streamOpened() or streamBytes() is called, since both use links_ without a check. Without it,
// forwardStop() opens no connections and its stops go over UDP.
void OscControl::useStreams(OscStreamLinks& links) {
    links_ = &links;
}

// A host not on OscAllow holds no connection open.
void OscControl::streamOpened(int id, const OscEndpoint& peer) {
    if (!allow_.allows(peer.host)) {
        logLimited("not allowed " + peer.host,
                   "OSC: closed a TCP connection from " + peer.host + " (not in OscAllow)");
        links_->close(id);
        return;
    }
    // From here on streamTo() finds the peer, so its messages count as confirmed and what is sent
    // to it goes over this connection. An id already present starts over with an empty reader.
    streams_[id] = Stream{peer, {}};
}

void OscControl::streamBytes(int id, std::span<const std::byte> bytes) {
    const auto stream = streams_.find(id);
    if (stream == streams_.end()) {
        return;
    }
    // Copied because handling a packet can erase the stream, after which neither the iterator nor
    // the entry may be touched.
    const OscEndpoint peer = stream->second.peer;
    for (const std::vector<std::byte>& packet : stream->second.reader.read(bytes)) {
        server_.feed(packet, peer);
    }
    // A message handled may have ended the stream.
    const auto still = streams_.find(id);
    if (still != streams_.end() && still->second.reader.broken()) {
        logLimited("stream", "OSC: closed the TCP connection of " + peer.text() +
                                 ": what it sent is not OSC framed with SLIP or sizes");
        // Erased before the close, so that a streamClosed() for this id finds nothing and returns.
        // `peer` is a copy and stays usable.
        streams_.erase(still);
        links_->close(id);
    }
}

// Ids that streamOpened() refused or streamBytes() dropped are not in streams_ and are ignored.
// For a known one, the stops still waiting for this peer are ended at once with the reason,
// instead of waiting for their timers.
void OscControl::streamClosed(int id, const std::string& why) {
    const auto stream = streams_.find(id);
    if (stream == streams_.end()) {
        return;
    }
    const OscEndpoint peer = stream->second.peer;
    streams_.erase(stream);
    stopsNotConfirmed([&](const ForwardedStop& stop) { return stop.peer == peer; },
                      "not forwarded: " + why);
}

// Lapsed subscriptions are removed first, so that no change is worked out for or sent to a
// subscriber whose lease has run out. State and frame are separate messages, and a change may
// carry either or both.
void OscControl::unitsPolled() {
    lapseSubscriptions();
    for (const OscUnitChange& change : subscriptions_.changes(console_.connectedUnits())) {
        const int unit = change.report.unit;
        if (change.state) {
            send(change.subscriber, UnitAddress(unit, "state"),
                 OscMessage().add(change.report.stateText).add(change.report.runState));
        }
        if (change.frame) {
            send(change.subscriber, UnitAddress(unit, "frame"),
                 OscMessage().add(change.report.frame));
        }
    }
}

void OscControl::alarm(const std::string& text) {
    alarms_.push_back(text);
    // The list is trimmed after each addition, so stateMessage() reports at most kAlarmsInState
    // alarms, the oldest dropped first. Subscribers are sent each alarm as it comes, whatever the
    // list keeps.
    if (alarms_.size() > kAlarmsInState) {
        alarms_.pop_front();
    }
    for (const OscEndpoint& subscriber : subscriptions_.subscribers()) {
        send(subscriber, "/orvanta/alarm", OscMessage().add(text));
    }
}

void OscControl::cueState(const RemoteCueState& state) {
    for (const OscEndpoint& subscriber : subscriptions_.subscribers()) {
        send(
            subscriber, "/orvanta/cue/state",
            OscMessage().add(state.number).add(state.name).add(state.state).add(state.secondsLeft));
    }
}

void OscControl::stopPressed(const std::string& source, bool fromPeer) {
    // A stop that came in over OSC is forwarded where it came in, once.
    if (!fromPeer && !obeyingStop_) {
        forwardStop(source);
    }
}

void OscControl::armingChanged(bool armed) {
    for (const OscEndpoint& subscriber : subscriptions_.subscribers()) {
        send(subscriber, "/orvanta/armed", OscMessage().add(armed ? 1 : 0));
    }
}

void OscControl::message(const OscIncoming& incoming) {
    if (!allow_.allows(incoming.sender.host)) {
        logLimited("not allowed " + incoming.sender.host,
                   "OSC: ignored a message from " + incoming.sender.host + " (not in OscAllow)");
        return;
    }
    // An address that holds a TCP connection is the sender's: the connection proves it.
    const bool confirmed =
        streamTo(incoming.sender).has_value() || confirmations_.confirmed(incoming.sender);
    // The limit grows with the message: were kAmplification 3, a message of 40 bytes could draw at
    // most 120 bytes of answers. No value means no limit.
    const std::optional<std::size_t> bound =
        confirmed ? std::nullopt : std::optional(kAmplification * incoming.size);
    // Shared, because a callback made by answerTo() may run after this method has returned and
    // must still draw on the same remaining bytes. All addresses matched by one pattern share this
    // one limit as well.
    const auto answering = std::make_shared<Answering>(Answering{incoming.sender, bound});
    // The previous value is put back at the end, so a message handled in the middle of another
    // leaves the outer one answering its own sender.
    const auto restore = std::exchange(answering_, answering);
    const std::vector<std::string> matching = IsOscPattern(incoming.address)
                                                  ? MatchingAddresses(incoming.address)
                                                  : std::vector<std::string>();
    if (matching.empty()) {
        dispatch(incoming);
    }
    for (const std::string& address : matching) {
        // Each match is dispatched as if it had come alone under its plain address. A pattern that
        // matches ten addresses other than stops therefore takes ten messages from the sender's
        // budget, and a stop among the matches is obeyed even when that budget is used up.
        OscIncoming matched = incoming;
        matched.address = address;
        dispatch(matched);
    }
    answering_ = restore;
}

// A pattern comes here only when it matches no address.
void OscControl::dispatch(const OscIncoming& incoming) {
    const OscRequest request =
        IsOscPattern(incoming.address) ? OscRequest{} : ParseOscAddress(incoming.address);
    // The console's own answers are never answered; /orvanta/state with arguments is one.
    if (request.kind == OscRequestKind::Answer ||
        (request.kind == OscRequestKind::State && incoming.count() > 0)) {
        // Taking a state message for a question would make state() answer it with another, and two
        // consoles could go on answering each other. peerAnswered() uses only replies to a stop
        // and drops the rest without a word.
        return peerAnswered(incoming);
    }
    // Stops do not even draw on the budget, so a run of them leaves the sender's other messages
    // their share.
    if (!request.isStop()) {
        const std::string sender = incoming.sender.text();
        if (!budget_.take(sender)) {
            logLimited("flood " + sender, "OSC: more than " + std::to_string(kMessagesPerSecond) +
                                              " messages a second from " + sender +
                                              "; only its stops are taken until it slows down");
            return;
        }
    }
    handle(request, incoming);
}

void OscControl::malformed(std::string_view reason) {
    // All malformed packets share one log key, since only the reason is known here and not the
    // sender.
    logLimited("malformed", "OSC: ignored a packet that is not OSC (" + std::string(reason) + ")");
}

void OscControl::handle(const OscRequest& request, const OscIncoming& incoming) {
    switch (request.kind) {
        case OscRequestKind::AllUnits:
        case OscRequestKind::OneUnit:
            return command(request, incoming);
        case OscRequestKind::Step:
            return step(request, incoming);
        case OscRequestKind::StopEverything:
            return obeyStop(incoming);
        case OscRequestKind::UnitStatus:
            return unitStatus(request, incoming);
        case OscRequestKind::Status:
            return status(incoming);
        case OscRequestKind::Subscribe:
            return subscribe(incoming);
        case OscRequestKind::Unsubscribe:
            return unsubscribe(incoming);
        case OscRequestKind::Confirm:
            return confirm(incoming);
        case OscRequestKind::Subscriptions:
            return listSubscriptions(incoming);
        case OscRequestKind::Ping:
            return ping(incoming);
        case OscRequestKind::State:
            return state(incoming);
        case OscRequestKind::CueGo:
        case OscRequestKind::CueLoad:
            return cue(request, incoming);
        case OscRequestKind::CueList:
            return cueList(incoming);
        case OscRequestKind::NoSuchUnit:
            return refuseBadInput(incoming, "unit",
                                  Shown(incoming.address) + " names no unit: units are 1 to 10");
        case OscRequestKind::Answer:
            // dispatch() has already given answers to peerAnswered(), so nothing is left to do for
            // this kind.
            return;
        case OscRequestKind::Unknown:
            return refuseBadInput(incoming, "address",
                                  IsOscPattern(incoming.address)
                                      ? Shown(incoming.address) + " matches no address"
                                      : "Unknown address " + Shown(incoming.address));
    }
}

void OscControl::command(const OscRequest& request, const OscIncoming& incoming) {
    // Stays 0 for every action but GotoFrame, which is the only one that reads an argument.
    float frame = 0.0f;
    if (request.action == RemoteAction::GotoFrame) {
        const std::optional<float> value = FrameOf(incoming);
        if (!value) {
            return refuseBadInput(incoming, "arguments",
                                  Shown(incoming.address) + " takes one number, the frame");
        }
        frame = *value;
    } else if (!request.isStop() && !hasNoArguments(incoming)) {
        return;
    }
    if (!motionAllowed(request, incoming)) {
        return;
    }
    // No unit means all units to the console.
    const std::optional<int> unit =
        request.kind == OscRequestKind::OneUnit ? std::optional(request.unit) : std::nullopt;
    console_.command(unit, request.action, frame, Source(incoming.sender), answerTo(incoming));
}

void OscControl::step(const OscRequest& request, const OscIncoming& incoming) {
    // Both checks send their own refusal, and the order of the conditions lets only one of them
    // run to a refusal, so the sender gets a single reply.
    if ((!request.isStop() && !hasNoArguments(incoming)) || !motionAllowed(request, incoming)) {
        return;
    }
    console_.step(request.stepAction, Source(incoming.sender), answerTo(incoming));
}

// GO takes a cue number or nothing (the selected cue), Load a cue number.
void OscControl::cue(const OscRequest& request, const OscIncoming& incoming) {
    const bool go = request.kind == OscRequestKind::CueGo;
    const std::optional<std::string> number = CueNumberOf(incoming);
    // The count tells an empty GO from a bad number: GO with no argument passes without a number,
    // while GO with 0 also yields none but has a count of 1 and is refused. Load without a number
    // is refused either way.
    if (!number && !(go && incoming.count() == 0)) {
        return refuseBadInput(incoming, "arguments",
                              Shown(incoming.address) +
                                  (go ? " takes a cue number or nothing" : " takes a cue number"));
    }
    if (!motionAllowed(request, incoming)) {
        return;
    }
    console_.cue(go ? RemoteCueAction::Go : RemoteCueAction::Load, number, Source(incoming.sender),
                 answerTo(incoming));
}

// One /orvanta/cue/entry per cue (number, name, units), then the reply.
void OscControl::cueList(const OscIncoming& incoming) {
    if (!hasNoArguments(incoming)) {
        return;
    }
    const std::vector<RemoteCue> cues = console_.cues();
    // Entries that would eat into this room are skipped but the loop goes on, so a shorter entry
    // later may still fit. The reply counts all the cues, which lets the receiver see that some
    // were left out.
    const std::size_t replyRoom = ReplyRoom(incoming);
    // To an address not confirmed, the entries that leave room for the reply.
    for (const RemoteCue& cue : cues) {
        answer(*answering_, answering_->to, "/orvanta/cue/entry",
               OscMessage().add(cue.number).add(cue.name).add(cue.units), replyRoom);
    }
    reply(incoming, {true, std::to_string(cues.size()) + (cues.size() == 1 ? " cue" : " cues")});
}

// A stop is never refused, whatever arguments it carries; only "forwarded" alone marks one that
// another console forwarded, which goes no further.
void OscControl::obeyStop(const OscIncoming& incoming) {
    const bool forwarded = incoming.count() == 1 && incoming.string(0) == kForwarded;
    // This text is also the key under which peerAnswered() limits its log lines. With the host
    // alone and no port, a run of stops from one host's changing ports stays one line.
    const std::string source =
        forwarded ? "Stop forwarded from " + incoming.sender.text()
                  : "Stop (OSC " + Shown(incoming.address) + " from " + incoming.sender.host + ")";
    RemoteAnswer answer;
    {
        // While the flag is up, a stopPressed() called from within stopEverything() forwards
        // nothing. Whether to forward is decided below, once the answer is known, so the same stop
        // does not go to the peers twice.
        const ScopedFlag obeying(obeyingStop_);
        answer = console_.stopEverything(source);
    }
    // A stop marked as forwarded ends here; passing it on would let two consoles that name each
    // other as peers send it back and forth.
    if (!forwarded && !answer.joined) {
        forwardStop(source);
    }
    reply(incoming, answer);
}

void OscControl::unitStatus(const OscRequest& request, const OscIncoming& incoming) {
    if (!hasNoArguments(incoming)) {
        return;
    }
    sendUnitStatus(incoming, console_.unitReport(request.unit));
    reply(incoming, {true, RemoteUnitName(request.unit) + " reported"});
}

void OscControl::status(const OscIncoming& incoming) {
    if (!hasNoArguments(incoming)) {
        return;
    }
    const std::vector<RemoteUnitReport> reports = console_.connectedUnits();
    // For an address not confirmed, reports that do not fit are skipped, yet the reply gives the
    // full count of connected units.
    for (const RemoteUnitReport& report : reports) {
        sendUnitStatus(incoming, report);
    }
    reply(incoming, {true, UnitCount(reports.size())});
}

// A subscriber whose address is confirmed is subscribed (or renewed) at once; any other is sent
// a token, and its subscription starts when the token comes back (/orvanta/confirm).
void OscControl::subscribe(const OscIncoming& incoming) {
    const std::optional<OscEndpoint> subscriber = subscriberOf(incoming);
    if (!subscriber) {
        return;
    }
    if (confirmations_.confirmed(*subscriber)) {
        return startSubscription(*subscriber, incoming);
    }
    // The request is remembered before the token goes out, and confirm() picks it up with
    // takeAsked() when the echo arrives.
    subscriptions_.ask(*subscriber);
    // The token goes to the address to be proven, which may be another port of the sender's host,
    // but its bytes are charged to the sender's message.
    answer(*answering_, *subscriber, std::string(kConfirmAddress),
           OscMessage().add(confirmations_.tokenFor(*subscriber)));
    // When both are the same address, the token itself is the answer; otherwise the sender would
    // hear nothing without this reply.
    if (*subscriber != incoming.sender) {
        reply(incoming, {true, "Token sent to " + subscriber->text()});
    }
}

// Both callers come here only after the address was confirmed, so the state and unit reports can
// go through send() without a byte limit.
void OscControl::startSubscription(const OscEndpoint& subscriber, const OscIncoming& incoming) {
    const std::string lease = std::to_string(OscSubscriptions::kLease.count()) + " s";
    switch (subscriptions_.add(subscriber)) {
        case OscSubscriptions::Added::New:
            logLimited("subscribed " + subscriber.text(),
                       "OSC: " + subscriber.text() + " subscribed for " + lease);
            reply(incoming, {true, "Subscribed " + subscriber.text() + " for " + lease});
            // Only a new subscriber is sent the whole state, after the reply; a renewal is only
            // acknowledged, so renewing often costs little.
            send(subscriber, "/orvanta/state", stateMessage());
            return unitsPolled();
        case OscSubscriptions::Added::Renewed:
            return reply(incoming, {true, "Renewed " + subscriber.text() + " for " + lease});
        case OscSubscriptions::Added::Full:
            return refuseBadInput(incoming, "subscribers",
                                  "Subscription of " + subscriber.text() + " refused: at most " +
                                      std::to_string(OscSubscriptions::kMostSubscribers) +
                                      " subscribers");
    }
}

// Needs no token, unlike subscribing, since it only ends what is being sent. A port argument lets
// one socket end the subscription of another port on its host.
void OscControl::unsubscribe(const OscIncoming& incoming) {
    const std::optional<OscEndpoint> subscriber = subscriberOf(incoming);
    if (!subscriber) {
        return;
    }
    const bool removed = subscriptions_.remove(*subscriber);
    if (removed) {
        logLimited("unsubscribed " + subscriber->text(),
                   "OSC: " + subscriber->text() + " unsubscribed");
    }
    reply(incoming, {removed, removed ? "Unsubscribed " + subscriber->text()
                                      : subscriber->text() + " was not subscribed"});
}

// Without arguments, asks a token for the sender's own address; with the token, echoes it.
void OscControl::confirm(const OscIncoming& incoming) {
    if (incoming.count() == 0) {
        answer(*answering_, std::string(kConfirmAddress),
               OscMessage().add(confirmations_.tokenFor(incoming.sender)));
        return;
    }
    // Only the host has to match, so a token sent to one port may be echoed from another. The
    // address confirmed is the one the token was sent to, not the one the echo came from.
    const std::optional<OscEndpoint> confirmed =
        incoming.count() == 1 ? confirmations_.echoed(incoming.sender.host, incoming.string(0))
                              : std::nullopt;
    if (!confirmed) {
        return refuseBadInput(incoming, "token",
                              Shown(incoming.address) +
                                  " takes nothing or the token the console sent, within " +
                                  std::to_string(OscConfirmations::kEchoWithin.count()) + " s");
    }
    if (*confirmed == incoming.sender) {
        // The limit was set in message() before the echo was read; now that the sender's own
        // address is proven, the rest of the answers need none. An echo for another port proves
        // nothing about the sender's, so the limit stays then.
        answering_->bytesLeft.reset();
    }
    if (subscriptions_.takeAsked(*confirmed)) {
        return startSubscription(*confirmed, incoming);
    }
    reply(incoming, {true, "Confirmed " + confirmed->text()});
}

void OscControl::listSubscriptions(const OscIncoming& incoming) {
    if (!hasNoArguments(incoming)) {
        return;
    }
    // Done first, so that the list names no subscription that has run out.
    lapseSubscriptions();
    std::vector<std::string> texts;
    for (const OscSubscriptions::Lease& lease : subscriptions_.leases()) {
        // Rounded up, so a lease with 0.3 s left shows as 1 s and not as 0 s.
        const auto left = std::chrono::ceil<std::chrono::seconds>(lease.left);
        texts.push_back(lease.subscriber.text() + " for " + std::to_string(left.count()) + " s");
    }
    reply(incoming, {true, texts.empty() ? "No subscribers" : "Subscribed: " + Joined(texts)});
}

// The pong carries back the ping's numbers and texts, so a desk can match them up.
void OscControl::ping(const OscIncoming& incoming) {
    OscMessage pong;
    for (int index = 0; index < incoming.count(); ++index) {
        if (incoming.isString(index)) {
            pong.add(std::string(incoming.string(index)));
        } else if (incoming.isNumber(index)) {
            pong.add(static_cast<float>(incoming.number(index)));
        }
    }
    // Sent whole or not at all: unlike a reply, a pong too long for the limit is not cut.
    answer(*answering_, "/orvanta/pong", pong);
}

void OscControl::state(const OscIncoming& /*incoming*/) {
    answer(*answering_, "/orvanta/state", stateMessage());
}

// The whole state in one message, its arguments in this order: remote motion armed (1 or 0),
// the step run's progress (empty without a run), how many alarms follow, the latest alarms
// (newest last, one a line), the units in the take, and the cue played ("Cue 3 'Crane up'
// running, 2.1 s left", empty without one). Further parts of the state go after the cue, so
// that a reader of these six keeps working.
OscMessage OscControl::stateMessage() const {
    const RemoteState state = console_.state();
    std::string alarms;
    for (const std::string& text : alarms_) {
        alarms += (alarms.empty() ? "" : "\n") + text;
    }
    return std::move(OscMessage()
                         .add(console_.remoteMotionArmed() ? 1 : 0)
                         .add(state.stepRun)
                         .add(static_cast<int>(alarms_.size()))
                         .add(alarms)
                         .add(state.take)
                         .add(state.cue));
}

void OscControl::lapseSubscriptions() {
    for (const OscEndpoint& lapsed : subscriptions_.lapse()) {
        logLimited("lapsed " + lapsed.text(),
                   "OSC: subscription of " + lapsed.text() + " lapsed: not renewed within " +
                       std::to_string(OscSubscriptions::kLease.count()) + " s");
    }
}

bool OscControl::motionAllowed(const OscRequest& request, const OscIncoming& incoming) {
    // Requests that are not motion pass whatever the arming. A refusal is answered here, so
    // callers simply return. Its log line is limited per host, while the alarm is kept and sent to
    // the subscribers each time.
    if (!request.isMotion() || console_.remoteMotionArmed()) {
        return true;
    }
    const std::string text = "Remote motion is not armed: " + CommandName(request) + " refused";
    reply(incoming, {false, text});
    logLimited("not armed " + incoming.sender.host, Source(incoming.sender) + ": " + text);
    alarm(text);
    return false;
}

// A false result means the refusal has already been sent; a caller that replied as well would
// answer twice.
bool OscControl::hasNoArguments(const OscIncoming& incoming) {
    if (incoming.count() == 0) {
        return true;
    }
    refuseBadInput(incoming, "arguments", Shown(incoming.address) + " takes no arguments");
    return false;
}

std::optional<OscEndpoint> OscControl::subscriberOf(const OscIncoming& incoming) {
    if (incoming.count() == 0) {
        return incoming.sender;
    }
    if (const std::optional<int> port = PortOf(incoming)) {
        // Only the port can be chosen: the host is always the sender's, so no message can
        // subscribe or unsubscribe a different host.
        return OscEndpoint{incoming.sender.host, *port};
    }
    refuseBadInput(incoming, "arguments",
                   Shown(incoming.address) + " takes nothing or a port number, 1 to 65535");
    return std::nullopt;
}

void OscControl::refuseBadInput(const OscIncoming& incoming, const std::string& kind,
                                const std::string& text) {
    reply(incoming, {false, text});
    // The key is the kind alone, shared by all senders, so the same mistake from many addresses
    // does not fill the log.
    logLimited(kind, "OSC: refused a message from " + incoming.sender.text() + ": " + text);
}

RemoteAnswered OscControl::answerTo(const OscIncoming& incoming) {
    // The callback may outlive both the message and this object. The address is therefore copied,
    // the Answering is shared, and self_ is held weakly: once this object is gone the lock fails
    // and the answer is dropped.
    return [weak = std::weak_ptr<OscControl*>(self_), answering = answering_,
            address = std::string(incoming.address)](const RemoteAnswer& answer) {
        if (const std::shared_ptr<OscControl*> self = weak.lock()) {
            (*self)->reply(*answering, address, answer);
        }
    };
}

void OscControl::reply(const OscIncoming& incoming, const RemoteAnswer& answer) {
    // Valid only while message() is running, which is when answering_ points to the sender being
    // answered; later answers go through answerTo().
    reply(*answering_, std::string(incoming.address), answer);
}

// A reply too long for what is left to send is cut to fit, so the sender still learns whether
// its message was done.
void OscControl::reply(Answering& answering, const std::string& address,
                       const RemoteAnswer& answer) {
    const auto replyOf = [&](const std::string& text) {
        return std::move(OscMessage().add(address).add(answer.done ? 1 : 0).add(text));
    };
    std::string text = answer.text;
    // OSC pads texts to multiples of four bytes, so each cut of four characters frees four bytes:
    // a text of 10 characters is tried at 10, 6, 2 and 0. If even the empty text does not fit, the
    // loop ends and nothing is sent.
    while (!this->answer(answering, std::string(kReplyAddress), replyOf(text)) && !text.empty()) {
        text.resize(text.size() > kCutStep ? text.size() - kCutStep : 0);
    }
}

// A status is sent only where it leaves room for the reply that follows it.
// The least room the reply to `incoming` needs, kept free by what is sent before it.
std::size_t OscControl::ReplyRoom(const OscIncoming& incoming) {
    // Matches the shortest form reply() can cut down to: an empty text, and a 0 that takes as much
    // room as a 1. For /orvanta/status, OSC's padding gives 16 bytes of reply address, 8 of type
    // tags, 16 of request address, 4 of number and 4 of text, 48 in all.
    return OscMessage()
        .add(std::string(incoming.address))
        .add(0)
        .add("")
        .size(std::string(kReplyAddress));
}

void OscControl::sendUnitStatus(const OscIncoming& incoming, const RemoteUnitReport& report) {
    const std::size_t replyRoom = ReplyRoom(incoming);
    answer(*answering_, answering_->to, UnitAddress(report.unit, "status"),
           OscMessage()
               .add(report.stateText)
               .add(report.runState)
               .add(report.frame)
               .add(report.linkUp ? 1 : 0)
               .add(report.name)
               .add(report.inTake ? 1 : 0),
           replyRoom);
}

bool OscControl::answer(Answering& answering, const std::string& address,
                        const OscMessage& message) {
    return answer(answering, answering.to, address, message);
}

bool OscControl::answer(Answering& answering, const OscEndpoint& to, const std::string& address,
                        const OscMessage& message, std::size_t room) {
    const std::size_t size = message.size(address);
    if (answering.bytesLeft) {
        // `room` is only kept free, not spent. With 120 bytes left and a room of 48, a message of
        // 60 needs 108 and goes, leaving 60; one of 16 then needs 64 and is held back, so the 48
        // for the reply are still there. A refused message costs nothing.
        if (size + room > *answering.bytesLeft) {
            return false;
        }
        *answering.bytesLeft -= size;
    }
    send(to, address, message);
    return true;
}

void OscControl::send(const OscEndpoint& to, const std::string& address,
                      const OscMessage& message) {
    // An open connection to the address is preferred to UDP. The answer uses the framing the peer
    // has shown in what it sent, and SLIP while that is not known yet.
    if (const std::optional<int> stream = streamTo(to)) {
        const OscFraming framing = streams_.at(*stream).reader.framing().value_or(OscFraming::Slip);
        links_->write(*stream, Framed(message.bytes(address), framing));
        return;
    }
    // Without a listening server nothing is tried over UDP, and no failure is logged.
    if (listening() && !server_.send(to, address, message)) {
        logLimited("send " + to.text(), "OSC: could not send " + address + " to " + to.text());
    }
}

// Over TCP when streams are used (a connection to each peer, opened when there is none), else
// over UDP; either way the peer's reply confirms the stop, and only then is it logged forwarded.
void OscControl::forwardStop(const std::string& source) {
    if (!listening()) {
        return;
    }
    for (const OscEndpoint& peer : stopPeers_.peers) {
        if (links_ && !streamTo(peer)) {
            // Entered at once, so that the send() below finds the connection by its peer and the
            // stop goes over TCP.
            streams_[links_->open(peer)] = Stream{peer, {}};
        }
        const int id = nextForwarded_++;
        // Recorded before the stop is sent, so a reply or a closed connection that comes during
        // the send finds its entry. The timer holds the id rather than a reference, because
        // entries are erased and moved while others wait; an id already answered matches nothing.
        forwarded_.push_back(ForwardedStop{
            id, peer, source, clock_.callAfter(kPeerConfirmWithin, [this, id] {
                stopsNotConfirmed(
                    [id](const ForwardedStop& stop) { return stop.id == id; },
                    "not confirmed within " + std::to_string(kPeerConfirmWithin.count()) + " ms");
            })});
        send(peer, "/orvanta/stop", OscMessage().add(std::string(kForwarded)));
    }
}

void OscControl::peerAnswered(const OscIncoming& incoming) {
    // A console's reply names the address it answers as its first argument, which ties this one to
    // the /orvanta/stop that forwardStop() sent.
    if (incoming.address != kReplyAddress || incoming.count() < 1 ||
        incoming.string(0) != "/orvanta/stop") {
        return;
    }
    // Finds the oldest stop waiting for this peer, since new ones are added at the back. Each
    // reply ends one entry, so three stops need three replies; a reply that finds none, such as
    // one after the timeout, is ignored.
    const auto stop = std::ranges::find(forwarded_, incoming.sender, &ForwardedStop::peer);
    if (stop != forwarded_.end()) {
        // A run of one stop's confirmations is one line, however long the flood lasts.
        if (forwardLog_.admit(stop->source)) {
            console_.log("OSC: stop forwarded to " + stop->peer.text() +
                         ", confirmed by its reply (" + stop->source + ")");
        }
        forwarded_.erase(stop);
        ++forwardedStopsConfirmed_;
    }
}

void OscControl::stopsNotConfirmed(const std::function<bool(const ForwardedStop&)>& which,
                                   const std::string& why) {
    // Matching stops are taken out of forwarded_ before anything is reported, so the console is
    // called only when the list is settled again.
    std::vector<ForwardedStop> ended;
    std::erase_if(forwarded_, [&](ForwardedStop& stop) {
        if (!which(stop)) {
            return false;
        }
        ended.push_back(std::move(stop));
        return true;
    });
    // Counts every stop, including those whose log line and alarm are held back below.
    forwardedStopsUnconfirmed_ += static_cast<int>(ended.size());
    // A run of one peer's unconfirmed stops (a flood toward a peer that is down) is one line and
    // one alarm.
    for (const ForwardedStop& stop : ended) {
        if (forwardLog_.admit("unconfirmed by " + stop.peer.text())) {
            console_.log("OSC: stop to peer " + stop.peer.text() + " " + why + " (" + stop.source +
                         ")");
            console_.alarm("Stop not confirmed by peer " + stop.peer.text());
        }
    }
}

// A match has three effects: message() sets no byte limit, send() uses TCP, and forwardStop()
// opens no further connection.
std::optional<int> OscControl::streamTo(const OscEndpoint& endpoint) const {
    for (const auto& [id, stream] : streams_) {
        if (stream.peer == endpoint) {
            return id;
        }
    }
    return std::nullopt;
}

void OscControl::logLimited(const std::string& kind, const std::string& text) {
    // Only `kind` is compared: two different texts under one kind count as the same line, so a
    // kind must name the sender wherever each sender should be logged separately.
    if (logLimit_.admit(kind)) {
        console_.log(text);
    }
}

void OscControl::logStart(const OscSettings& settings, int port) {
    // Problems in the settings are logged before the check for listening, so they show even when
    // the port could not be opened.
    for (const std::string& problem : allow_.problems) {
        console_.log(problem);
    }
    for (const std::string& problem : stopPeers_.problems) {
        console_.log(problem);
    }
    if (!listening()) {
        console_.log("OSC could not listen on port " + std::to_string(port) + ": " +
                     server_.problem());
        return;
    }
    const std::string heard =
        allow_.addresses.empty() ? "no address (OscAllow names none)" : Joined(allow_.addresses);
    // The parameter `port` hides the method of that name, hence this->.
    console_.log("OSC: listening on UDP port " + std::to_string(this->port()) +
                 ", taking messages from " + heard);
    // Compared with a default-made OscSettings, so the note appears only when the setting was
    // changed.
    if (settings.bind != OscSettings().bind) {
        console_.log("OSC: OscBind " + settings.bind +
                     " is not kept: liblo listens on every address, and OscAllow decides who "
                     "is heard");
    }
    if (!stopPeers_.peers.empty()) {
        console_.log("OSC: stops are forwarded to " + Joined(stopPeers_.peers));
    }
}

}  // namespace orvanta

#include "osc/osc_control.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "base/scoped_flag.h"

namespace orvanta {

namespace {

constexpr std::chrono::seconds kLogInterval{60};
constexpr std::string_view kReplyAddress = "/orvanta/reply";
constexpr std::string_view kForwarded = "forwarded";
constexpr std::size_t kLongestShownAddress = 80;
constexpr int kHighestPort = 65535;

std::string UnitAddress(int unit, std::string_view leaf) {
    return "/orvanta/unit/" + std::to_string(unit + kOscFirstUnit) + "/" + std::string(leaf);
}

// What the log and the replies call a command: "Shoot All", "Goto Tarlo 3", "Step Execute".
std::string CommandName(const OscRequest& request) {
    switch (request.kind) {
        case OscRequestKind::AllUnits:
            return RemoteCommandName(request.action, std::nullopt);
        case OscRequestKind::OneUnit:
            return RemoteCommandName(request.action, request.unit);
        default:
            return RemoteStepName(request.stepAction);
    }
}

// An address as texts show it: a long one is cut, since it came from anywhere.
std::string Shown(std::string_view address) {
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
    if (incoming.count() != 1 || !incoming.isNumber(0)) {
        return std::nullopt;
    }
    const double frame = incoming.number(0);
    if (!std::isfinite(frame) || std::fabs(frame) > FLT_MAX) {
        return std::nullopt;
    }
    return static_cast<float>(frame);
}

std::optional<int> PortOf(const OscIncoming& incoming) {
    if (incoming.count() != 1 || !incoming.isNumber(0)) {
        return std::nullopt;
    }
    const double port = incoming.number(0);
    if (port < 1 || port > kHighestPort || port != std::floor(port)) {
        return std::nullopt;
    }
    return static_cast<int>(port);
}

}  // namespace

OscControl::OscControl(const OscSettings& settings, int port, RemoteConsole& console,
                       const Scheduler& clock)
    : console_(console),
      server_(port, *this),
      allow_(ParseOscAllow(settings.allow)),
      stopPeers_(ParseOscStopPeers(settings.stopPeers)),
      logLimit_(clock, kLogInterval),
      budget_(clock, kMessagesPerSecond),
      self_(std::make_shared<OscControl*>(this)) {
    logStart(settings, port);
}

OscControl::~OscControl() = default;

void OscControl::receiveWaiting() {
    server_.receiveWaiting(kDatagramsPerTurn);
}

void OscControl::feed(std::span<const std::byte> datagram, const OscEndpoint& sender) {
    server_.feed(datagram, sender);
}

void OscControl::unitsPolled() {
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
    for (const OscEndpoint& subscriber : subscriptions_.subscribers()) {
        send(subscriber, "/orvanta/alarm", OscMessage().add(text));
    }
}

void OscControl::stopPressed(const std::string& source, bool fromPeer) {
    // A stop that came in over OSC is forwarded where it came in, once.
    if (!fromPeer && !obeyingStop_) {
        forwardStop(source);
    }
}

void OscControl::message(const OscIncoming& incoming) {
    if (!allow_.allows(incoming.sender.host)) {
        logLimited("not allowed " + incoming.sender.host,
                   "OSC: ignored a message from " + incoming.sender.host + " (not in OscAllow)");
        return;
    }
    const OscRequest request = ParseOscAddress(incoming.address);
    if (request.kind == OscRequestKind::Answer) {
        return;
    }
    if (!request.isStop()) {
        if (incoming.inBundle) {
            logLimited("bundle", "OSC: ignored " + Shown(incoming.address) + " from " +
                                     incoming.sender.text() +
                                     ": only stops are taken from a bundle");
            return;
        }
        if (!budget_.take()) {
            logLimited("flood", "OSC: more than " + std::to_string(kMessagesPerSecond) +
                                    " messages a second; only stops are taken until they slow "
                                    "down");
            return;
        }
    }
    handle(request, incoming);
}

void OscControl::malformed(std::string_view reason) {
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
        case OscRequestKind::NoSuchUnit:
            return refuseBadInput(incoming, "unit",
                                  Shown(incoming.address) + " names no unit: units are 1 to 10");
        case OscRequestKind::Answer:
            return;
        case OscRequestKind::Unknown:
            return refuseBadInput(incoming, "address",
                                  "Unknown address " + Shown(incoming.address));
    }
}

void OscControl::command(const OscRequest& request, const OscIncoming& incoming) {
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
    const std::optional<int> unit =
        request.kind == OscRequestKind::OneUnit ? std::optional(request.unit) : std::nullopt;
    console_.command(unit, request.action, frame, Source(incoming.sender), answerTo(incoming));
}

void OscControl::step(const OscRequest& request, const OscIncoming& incoming) {
    if ((!request.isStop() && !hasNoArguments(incoming)) || !motionAllowed(request, incoming)) {
        return;
    }
    console_.step(request.stepAction, Source(incoming.sender), answerTo(incoming));
}

// A stop is never refused, whatever arguments it carries; only "forwarded" alone marks one that
// another console forwarded, which goes no further.
void OscControl::obeyStop(const OscIncoming& incoming) {
    const bool forwarded = incoming.count() == 1 && incoming.string(0) == kForwarded;
    const std::string source =
        (forwarded ? "Stop forwarded from " : "OSC stop from ") + incoming.sender.text();
    RemoteAnswer answer;
    {
        const ScopedFlag obeying(obeyingStop_);
        answer = console_.stopEverything(source);
    }
    if (!forwarded) {
        forwardStop(source);
    }
    reply(incoming.sender, std::string(incoming.address), answer);
}

void OscControl::unitStatus(const OscRequest& request, const OscIncoming& incoming) {
    if (!hasNoArguments(incoming)) {
        return;
    }
    sendUnitStatus(incoming.sender, console_.unitReport(request.unit));
    reply(incoming.sender, std::string(incoming.address),
          {true, RemoteUnitName(request.unit) + " reported"});
}

void OscControl::status(const OscIncoming& incoming) {
    if (!hasNoArguments(incoming)) {
        return;
    }
    const std::vector<RemoteUnitReport> reports = console_.connectedUnits();
    for (const RemoteUnitReport& report : reports) {
        sendUnitStatus(incoming.sender, report);
    }
    reply(incoming.sender, std::string(incoming.address), {true, UnitCount(reports.size())});
}

void OscControl::subscribe(const OscIncoming& incoming) {
    const std::optional<OscEndpoint> subscriber = subscriberOf(incoming);
    if (!subscriber) {
        return;
    }
    const std::string address(incoming.address);
    switch (subscriptions_.add(*subscriber)) {
        case OscSubscriptions::Added::New:
            return reply(incoming.sender, address, {true, "Subscribed " + subscriber->text()});
        case OscSubscriptions::Added::Already:
            return reply(incoming.sender, address,
                         {true, subscriber->text() + " is already subscribed"});
        case OscSubscriptions::Added::Full:
            return refuseBadInput(incoming, "subscribers",
                                  "Subscription of " + subscriber->text() + " refused: at most " +
                                      std::to_string(OscSubscriptions::kMostSubscribers) +
                                      " subscribers");
    }
}

void OscControl::unsubscribe(const OscIncoming& incoming) {
    const std::optional<OscEndpoint> subscriber = subscriberOf(incoming);
    if (!subscriber) {
        return;
    }
    const bool removed = subscriptions_.remove(*subscriber);
    reply(incoming.sender, std::string(incoming.address),
          {removed, removed ? "Unsubscribed " + subscriber->text()
                            : subscriber->text() + " was not subscribed"});
}

bool OscControl::motionAllowed(const OscRequest& request, const OscIncoming& incoming) {
    if (!request.isMotion() || console_.remoteMotionArmed()) {
        return true;
    }
    const std::string text = "Remote motion is not armed: " + CommandName(request) + " refused";
    reply(incoming.sender, std::string(incoming.address), {false, text});
    logLimited("not armed " + incoming.sender.host, Source(incoming.sender) + ": " + text);
    alarm(text);
    return false;
}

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
        return OscEndpoint{incoming.sender.host, *port};
    }
    refuseBadInput(incoming, "arguments",
                   Shown(incoming.address) + " takes nothing or a port number, 1 to 65535");
    return std::nullopt;
}

void OscControl::refuseBadInput(const OscIncoming& incoming, const std::string& kind,
                                const std::string& text) {
    reply(incoming.sender, std::string(incoming.address), {false, text});
    logLimited(kind, "OSC: refused a message from " + incoming.sender.text() + ": " + text);
}

RemoteAnswered OscControl::answerTo(const OscIncoming& incoming) {
    return [weak = std::weak_ptr<OscControl*>(self_), to = incoming.sender,
            address = std::string(incoming.address)](const RemoteAnswer& answer) {
        if (const std::shared_ptr<OscControl*> self = weak.lock()) {
            (*self)->reply(to, address, answer);
        }
    };
}

void OscControl::reply(const OscEndpoint& to, const std::string& address,
                       const RemoteAnswer& answer) {
    send(to, std::string(kReplyAddress),
         OscMessage().add(address).add(answer.done ? 1 : 0).add(answer.text));
}

void OscControl::sendUnitStatus(const OscEndpoint& to, const RemoteUnitReport& report) {
    send(to, UnitAddress(report.unit, "status"),
         OscMessage()
             .add(report.stateText)
             .add(report.runState)
             .add(report.frame)
             .add(report.linkUp ? 1 : 0)
             .add(report.name)
             .add(report.inTake ? 1 : 0));
}

void OscControl::send(const OscEndpoint& to, const std::string& address,
                      const OscMessage& message) {
    if (listening() && !server_.send(to, address, message)) {
        logLimited("send " + to.text(), "OSC: could not send " + address + " to " + to.text());
    }
}

void OscControl::forwardStop(const std::string& source) {
    if (!listening() || stopPeers_.peers.empty()) {
        return;
    }
    for (const OscEndpoint& peer : stopPeers_.peers) {
        send(peer, "/orvanta/stop", OscMessage().add(std::string(kForwarded)));
    }
    console_.log("OSC: stop forwarded to " + Joined(stopPeers_.peers) + " (" + source + ")");
}

void OscControl::logLimited(const std::string& kind, const std::string& text) {
    if (logLimit_.admit(kind)) {
        console_.log(text);
    }
}

void OscControl::logStart(const OscSettings& settings, int port) {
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
    console_.log("OSC: listening on UDP port " + std::to_string(this->port()) +
                 ", taking messages from " + heard);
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

#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/scheduler.h"
#include "osc/osc_address.h"
#include "osc/osc_confirmations.h"
#include "osc/osc_server.h"
#include "osc/osc_settings.h"
#include "osc/osc_stream.h"
#include "osc/osc_subscriptions.h"
#include "osc/rate_limits.h"
#include "osc/remote_console.h"

namespace orvanta {

// The console over OSC, without a toolkit: the address space, the allow-list, the arming rule,
// the subscriptions and the stops forwarded to other consoles, on a liblo server that its
// owner drives (receiveWaiting when the socket is readable; feed for whole datagrams).
// Every message is answered, if at all, from the port it was sent to; an address pattern acts
// on every address it matches, each once.
class OscControl final : public RemoteFeedback, private OscServerHandler {
public:
    // Datagrams read per receiveWaiting(), so a flood leaves the event loop time for the rest.
    static constexpr int kDatagramsPerTurn = 64;
    // Messages handled per second from each sender; beyond it only its stops are.
    static constexpr int kMessagesPerSecond = 100;
    // What is sent in answer to one message from an address not confirmed yet: at most this
    // many times the message's size.
    static constexpr std::size_t kAmplification = 4;
    // The alarms /orvanta/state tells, the newest last.
    static constexpr std::size_t kAlarmsInState = 8;
    // A stop forwarded to a peer console and not confirmed by its reply within this is an alarm.
    static constexpr std::chrono::milliseconds kPeerConfirmWithin{1000};

    // Listens on `port` (0: a free port the system picks) and tells the console's log that it
    // does, or why it could not; not listening costs the console nothing else.
    OscControl(const OscSettings& settings, int port, RemoteConsole& console, Scheduler& clock,
               OscConfirmations::TokenSource tokens = SystemTokens());
    OscControl(const OscControl&) = delete;
    OscControl& operator=(const OscControl&) = delete;
    ~OscControl() override;

    bool listening() const { return server_.listening(); }
    int port() const { return server_.port(); }
    int socket() const { return server_.socket(); }
    // How many forwarded stops their peers have confirmed, and how many ran out unconfirmed: the
    // log and the alarms tell only the first of a run.
    int forwardedStopsConfirmed() const { return forwardedStopsConfirmed_; }
    int forwardedStopsUnconfirmed() const { return forwardedStopsUnconfirmed_; }

    void receiveWaiting();
    void feed(std::span<const std::byte> datagram, const OscEndpoint& sender);

    // OSC over TCP beside UDP: the connections of `links` carry OSC streams, and stops are
    // forwarded to the peers over them.
    void useStreams(OscStreamLinks& links);
    // A connection `peer` opened to the console's port.
    void streamOpened(int id, const OscEndpoint& peer);
    void streamBytes(int id, std::span<const std::byte> bytes);
    // `why` says how it ended ("the connection was refused").
    void streamClosed(int id, const std::string& why);

    void unitsPolled() override;
    void alarm(const std::string& text) override;
    void stopPressed(const std::string& source, bool fromPeer) override;
    void armingChanged(bool armed) override;
    void cueState(const RemoteCueState& state) override;

private:
    // Where the answers to one message go, and how many of their bytes may still go there:
    // no bound once the address is confirmed.
    struct Answering {
        OscEndpoint to;
        std::optional<std::size_t> bytesLeft;
    };

    struct Stream {
        OscEndpoint peer;
        OscStreamReader reader;
    };
    struct ForwardedStop {
        int id = 0;
        OscEndpoint peer;
        std::string source;
        TimerHandle bound;
    };

    void message(const OscIncoming& incoming) override;
    void malformed(std::string_view reason) override;

    // One address a message names, or one its pattern matches.
    void dispatch(const OscIncoming& incoming);
    void handle(const OscRequest& request, const OscIncoming& incoming);
    void command(const OscRequest& request, const OscIncoming& incoming);
    void step(const OscRequest& request, const OscIncoming& incoming);
    void obeyStop(const OscIncoming& incoming);
    void unitStatus(const OscRequest& request, const OscIncoming& incoming);
    void status(const OscIncoming& incoming);
    void subscribe(const OscIncoming& incoming);
    void unsubscribe(const OscIncoming& incoming);
    void confirm(const OscIncoming& incoming);
    void listSubscriptions(const OscIncoming& incoming);
    void ping(const OscIncoming& incoming);
    void state(const OscIncoming& incoming);
    // A confirmed subscriber's subscription starts or is renewed.
    void startSubscription(const OscEndpoint& subscriber, const OscIncoming& incoming);
    void lapseSubscriptions();
    OscMessage stateMessage() const;
    void cue(const OscRequest& request, const OscIncoming& incoming);
    void cueList(const OscIncoming& incoming);

    // Whether a motion command may go to the console; refuses it when not armed.
    bool motionAllowed(const OscRequest& request, const OscIncoming& incoming);
    // Whether the message has no arguments; refuses it otherwise.
    bool hasNoArguments(const OscIncoming& incoming);
    // The port of /orvanta/subscribe and /orvanta/unsubscribe: the sender's, or the one it names.
    std::optional<OscEndpoint> subscriberOf(const OscIncoming& incoming);
    void refuseBadInput(const OscIncoming& incoming, const std::string& kind,
                        const std::string& text);
    RemoteAnswered answerTo(const OscIncoming& incoming);
    void reply(const OscIncoming& incoming, const RemoteAnswer& answer);
    void reply(Answering& answering, const std::string& address, const RemoteAnswer& answer);
    void sendUnitStatus(const OscIncoming& incoming, const RemoteUnitReport& report);
    static std::size_t ReplyRoom(const OscIncoming& incoming);
    // Sends an answer within what `answering` has left; false when it did not fit.
    bool answer(Answering& answering, const std::string& address, const OscMessage& message);
    // The same to another port of the sender's host (a subscriber it names), leaving `room`
    // bytes for what is still to come.
    bool answer(Answering& answering, const OscEndpoint& to, const std::string& address,
                const OscMessage& message, std::size_t room = 0);
    void send(const OscEndpoint& to, const std::string& address, const OscMessage& message);
    void forwardStop(const std::string& source);
    // A peer's reply to a stop forwarded to it confirms the oldest one it has not confirmed.
    void peerAnswered(const OscIncoming& incoming);
    // Ends the forwarded stops `which` picks, each an alarm that `why` explains in the log.
    void stopsNotConfirmed(const std::function<bool(const ForwardedStop&)>& which,
                           const std::string& why);
    std::optional<int> streamTo(const OscEndpoint& endpoint) const;
    void logLimited(const std::string& kind, const std::string& text);
    void logStart(const OscSettings& settings, int port);

    RemoteConsole& console_;
    Scheduler& clock_;
    OscServer server_;
    OscAllowList allow_;
    OscStopPeers stopPeers_;
    OscConfirmations confirmations_;
    OscSubscriptions subscriptions_;
    LogRateLimit logLimit_;
    // The forwarding of each stop, once per run of it.
    LogRateLimit forwardLog_;
    MessageBudget budget_;
    std::deque<std::string> alarms_;
    OscStreamLinks* links_ = nullptr;
    std::map<int, Stream> streams_;
    std::vector<ForwardedStop> forwarded_;
    int forwardedStopsConfirmed_ = 0;
    int forwardedStopsUnconfirmed_ = 0;
    int nextForwarded_ = 0;
    bool obeyingStop_ = false;
    // The answers to the message being handled; an answer given later shares it.
    std::shared_ptr<Answering> answering_;
    // Answers that come after this object is gone are dropped.
    std::shared_ptr<OscControl*> self_;
};

}  // namespace orvanta

#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/scheduler.h"
#include "osc/osc_address.h"
#include "osc/osc_server.h"
#include "osc/osc_settings.h"
#include "osc/osc_subscriptions.h"
#include "osc/rate_limits.h"
#include "osc/remote_console.h"

namespace orvanta {

// The console over OSC, without a toolkit: the address space, the allow-list, the arming rule,
// the subscriptions and the stops forwarded to other consoles, on a liblo server that its
// owner drives (receiveWaiting when the socket is readable; feed for whole datagrams).
// Every message is answered, if at all, from the port it was sent to.
class OscControl final : public RemoteFeedback, private OscServerHandler {
public:
    // Datagrams read per receiveWaiting(), so a flood leaves the event loop time for the rest.
    static constexpr int kDatagramsPerTurn = 64;
    // Messages handled per second; beyond it only stops are.
    static constexpr int kMessagesPerSecond = 100;

    // Listens on `port` (0: a free port the system picks) and tells the console's log that it
    // does, or why it could not; not listening costs the console nothing else.
    OscControl(const OscSettings& settings, int port, RemoteConsole& console,
               const Scheduler& clock);
    OscControl(const OscControl&) = delete;
    OscControl& operator=(const OscControl&) = delete;
    ~OscControl() override;

    bool listening() const { return server_.listening(); }
    int port() const { return server_.port(); }
    int socket() const { return server_.socket(); }

    void receiveWaiting();
    void feed(std::span<const std::byte> datagram, const OscEndpoint& sender);

    void unitsPolled() override;
    void alarm(const std::string& text) override;
    void stopPressed(const std::string& source, bool fromPeer) override;
    void cueState(const RemoteCueState& state) override;

private:
    void message(const OscIncoming& incoming) override;
    void malformed(std::string_view reason) override;

    void handle(const OscRequest& request, const OscIncoming& incoming);
    void command(const OscRequest& request, const OscIncoming& incoming);
    void step(const OscRequest& request, const OscIncoming& incoming);
    void obeyStop(const OscIncoming& incoming);
    void unitStatus(const OscRequest& request, const OscIncoming& incoming);
    void status(const OscIncoming& incoming);
    void subscribe(const OscIncoming& incoming);
    void unsubscribe(const OscIncoming& incoming);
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
    void reply(const OscEndpoint& to, const std::string& address, const RemoteAnswer& answer);
    void sendUnitStatus(const OscEndpoint& to, const RemoteUnitReport& report);
    void send(const OscEndpoint& to, const std::string& address, const OscMessage& message);
    void forwardStop(const std::string& source);
    void logLimited(const std::string& kind, const std::string& text);
    void logStart(const OscSettings& settings, int port);

    RemoteConsole& console_;
    OscServer server_;
    OscAllowList allow_;
    OscStopPeers stopPeers_;
    OscSubscriptions subscriptions_;
    LogRateLimit logLimit_;
    MessageBudget budget_;
    bool obeyingStop_ = false;
    // Answers that come after this object is gone are dropped.
    std::shared_ptr<OscControl*> self_;
};

}  // namespace orvanta

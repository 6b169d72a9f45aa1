#pragma once

#include <memory>
#include <string>

#include "base/scheduler.h"
#include "osc/osc_settings.h"
#include "osc/remote_console.h"

class QSocketNotifier;

namespace orvanta {

class OscControl;
class OscTcpLinks;

// Show control over OSC on the window's thread: OscControl on a liblo server whose socket a
// QSocketNotifier watches, so a datagram is read when the event loop sees it and nothing waits.
// With `*OscTcp`, OSC over TCP too, on the same port number. Off (no socket, no log line) while
// the settings' port is 0.
class OscRemote final : public RemoteFeedback {
public:
    enum class Port {
        FromSettings,
        // A free port the system picks, whatever the settings say: for tests, which read it
        // back with port().
        AnyFree,
    };

    OscRemote(const OscSettings& settings, RemoteConsole& console, Scheduler& clock,
              Port port = Port::FromSettings);
    OscRemote(const OscRemote&) = delete;
    OscRemote& operator=(const OscRemote&) = delete;
    ~OscRemote() override;

    bool listening() const;
    // The UDP port it listens on; 0 when it does not.
    int port() const;

    void unitsPolled() override;
    void alarm(const std::string& text) override;
    void stopPressed(const std::string& source, bool fromPeer) override;
    void armingChanged(bool armed) override;
    void cueState(const RemoteCueState& state) override;

private:
    void listenOverTcp(RemoteConsole& console);

    std::unique_ptr<OscControl> control_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<OscTcpLinks> tcp_;
};

}  // namespace orvanta

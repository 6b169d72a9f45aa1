/*
 * Runs an OscControl from Qt's event loop, building each part only once the one before it is of
 * use: the control, then the notifier on its socket, then the TCP links if the settings ask for
 * them. Feedback from the console is passed on to the control whenever there is one, even if its
 * socket did not open.
 */
#include "osc/osc_remote.h"

#include <QSocketNotifier>

#include "osc/osc_control.h"
#include "osc/osc_tcp_links.h"

namespace orvanta {

namespace {

constexpr int kHighestPort = 65535;

// The port to listen on, or 0 when OSC stays off (told in the log where a setting asked for
// something it cannot have).
int ListenPort(const OscSettings& settings, RemoteConsole& console) {
    if (settings.port < 0 || settings.port > kHighestPort) {
        console.log("OSC: OscPort " + std::to_string(settings.port) +
                    " is not a port (1 to 65535); OSC is off");
        return 0;
    }
    if (settings.port == 0 && !settings.stopPeers.empty()) {
        console.log("OSC: OscStopPeers needs OscPort; stops are not forwarded");
    }
    return settings.port;
}

}  // namespace

OscRemote::OscRemote(const OscSettings& settings, RemoteConsole& console, Scheduler& clock,
                     Port port) {
    // Zero means two things here: off when it comes from the settings, a port the system picks
    // when it is AnyFree. So the check below looks at the mode too.
    const int listenPort = port == Port::AnyFree ? 0 : ListenPort(settings, console);
    if (port == Port::FromSettings && listenPort == 0) {
        return;
    }
    control_ = std::make_unique<OscControl>(settings, listenPort, console, clock);
    if (!control_->listening()) {
        return;
    }
    // The lambda holds a bare pointer to the control. Members are destroyed in reverse order of
    // declaration, so the notifier goes before the control it calls.
    notifier_ = std::make_unique<QSocketNotifier>(control_->socket(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                     [control = control_.get()] { control->receiveWaiting(); });
    if (settings.tcp) {
        listenOverTcp(console);
    }
}

void OscRemote::listenOverTcp(RemoteConsole& console) {
    // The port is asked of the control, not the settings, since under AnyFree only the bound
    // socket knows it.
    tcp_ = std::make_unique<OscTcpLinks>(control_->port(), *control_);
    control_->useStreams(*tcp_);
    const std::string port = std::to_string(control_->port());
    console.log(tcp_->listening() ? "OSC: listening on TCP port " + port + " too"
                                  : "OSC could not listen on TCP port " + port + ": " +
                                        tcp_->problem() + "; stops go to the peers over UDP");
}

// Defined here, where the types the header only forward-declares are complete, as unique_ptr needs
// to delete them.
OscRemote::~OscRemote() = default;

bool OscRemote::listening() const {
    return control_ && control_->listening();
}

int OscRemote::port() const {
    return listening() ? control_->port() : 0;
}

void OscRemote::unitsPolled() {
    if (control_) {
        control_->unitsPolled();
    }
}

void OscRemote::alarm(const std::string& text) {
    if (control_) {
        control_->alarm(text);
    }
}

void OscRemote::stopPressed(const std::string& source, bool fromPeer) {
    if (control_) {
        control_->stopPressed(source, fromPeer);
    }
}

void OscRemote::armingChanged(bool armed) {
    if (control_) {
        control_->armingChanged(armed);
    }
}

void OscRemote::cueState(const RemoteCueState& state) {
    if (control_) {
        control_->cueState(state);
    }
}

}  // namespace orvanta

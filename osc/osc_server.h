#pragma once

#include <lo/lo.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "osc/osc_message.h"
#include "osc/osc_settings.h"

namespace orvanta {

// What a server hands its messages to.
class OscServerHandler {
public:
    virtual ~OscServerHandler() = default;
    virtual void message(const OscIncoming& incoming) = 0;
    // A datagram liblo could not read as OSC; `reason` is liblo's.
    virtual void malformed(std::string_view reason) = 0;
};

// liblo's UDP server, driven from outside: whoever owns it watches socket() and calls
// receiveWaiting() when it is readable, so nothing waits and no thread is started. Every
// message, also each one of a bundle, goes to the handler with the address it came from; a
// message without a type-tag string is one without arguments.
// Messages of a bundle are handed over at once, whatever time the bundle names.
class OscServer {
public:
    // Listens on `port` (0: a free port the system picks) on every IPv4 address: liblo binds no
    // single address. When it cannot, listening() is false and problem() says why.
    OscServer(int port, OscServerHandler& handler);
    OscServer(const OscServer&) = delete;
    OscServer& operator=(const OscServer&) = delete;
    ~OscServer();

    bool listening() const { return server_ != nullptr; }
    const std::string& problem() const { return problem_; }
    int port() const { return port_; }
    int socket() const;

    // Reads the datagrams waiting on the socket, at most `most` of them. Like feed() and send(),
    // it does nothing while the server does not listen.
    void receiveWaiting(int most);
    // Handles `datagram` exactly as one received from `sender`.
    void feed(std::span<const std::byte> datagram, const OscEndpoint& sender);
    // Sends from the server's own socket, so the answer comes from the port the sender wrote
    // to. UDP: false only when the datagram could not be handed to the system.
    bool send(const OscEndpoint& to, const std::string& address, const OscMessage& message);

private:
    class AtWork;
    struct Free {
        void operator()(lo_server server) const { lo_server_free(server); }
    };

    static int onMessage(const char* path, const char* types, lo_arg** argv, int argc,
                         lo_message message, void* self);
    static void onError(int number, const char* text, const char* where);

    void error(int number, const char* text);

    OscServerHandler& handler_;
    std::unique_ptr<std::remove_pointer_t<lo_server>, Free> server_;
    std::string problem_;
    int port_ = 0;
    // The sender of the datagram being read: the server reads the socket itself, so that a
    // message without type tags is read too (WithTypeTags).
    OscEndpoint sender_;
    // Where datagrams are read to, sized once.
    std::vector<std::byte> datagram_;
};

}  // namespace orvanta

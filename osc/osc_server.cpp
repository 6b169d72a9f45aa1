#include "osc/osc_server.h"

#include <lo/lo_errors.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>
#include <vector>

namespace orvanta {

namespace {

// The server inside a liblo call: liblo reports errors through a plain function without any
// context, and everything runs on one thread.
OscServer* gServerAtWork = nullptr;

int PortNumber(const char* text) {
    int port = 0;
    if (text != nullptr) {
        std::from_chars(text, text + std::strlen(text), port);
    }
    return port;
}

int BoundPort(int socket) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

struct FreeAddress {
    void operator()(lo_address address) const { lo_address_free(address); }
};

}  // namespace

// Makes a server the one liblo's errors are told to for the length of one call.
class OscServer::AtWork {
public:
    explicit AtWork(OscServer& server) : previous_(gServerAtWork) { gServerAtWork = &server; }
    AtWork(const AtWork&) = delete;
    AtWork& operator=(const AtWork&) = delete;
    ~AtWork() { gServerAtWork = previous_; }

private:
    OscServer* previous_;
};

OscServer::OscServer(int port, OscServerHandler& handler) : handler_(handler) {
    const AtWork atWork(*this);
    server_.reset(lo_server_new_with_proto(std::to_string(port).c_str(), LO_UDP, &onError));
    if (!server_) {
        if (problem_.empty()) {
            problem_ = "liblo could not open a UDP socket";
        }
        return;
    }
    // No queue: a bundle's messages are handed over while the bundle is read, never later.
    lo_server_enable_queue(server_.get(), 0, 0);
    lo_server_add_method(server_.get(), nullptr, nullptr, &onMessage, this);
    lo_server_add_bundle_handlers(server_.get(), &onBundleStart, &onBundleEnd, this);
    port_ = BoundPort(socket());
}

OscServer::~OscServer() = default;

int OscServer::socket() const {
    return server_ ? lo_server_get_socket_fd(server_.get()) : -1;
}

void OscServer::receiveWaiting(int most) {
    if (!server_) {
        return;
    }
    const AtWork atWork(*this);
    for (int received = 0; received < most; ++received) {
        // A bundle cut short by a bad element never reaches its end handler.
        bundleDepth_ = 0;
        if (lo_server_recv_noblock(server_.get(), 0) == 0) {
            return;
        }
    }
}

void OscServer::feed(std::span<const std::byte> datagram, const OscEndpoint& sender) {
    // An empty datagram is nothing, as when it comes from the socket.
    if (!server_ || datagram.empty()) {
        return;
    }
    const AtWork atWork(*this);
    bundleDepth_ = 0;
    fedSender_ = sender;
    // liblo reads the datagram in place (byte order, padding checks): it gets a copy.
    std::vector<std::byte> bytes(datagram.begin(), datagram.end());
    lo_server_dispatch_data(server_.get(), bytes.data(), bytes.size());
    fedSender_.reset();
}

bool OscServer::send(const OscEndpoint& to, const std::string& address, const OscMessage& message) {
    const std::unique_ptr<std::remove_pointer_t<lo_address>, FreeAddress> target(
        lo_address_new(to.host.c_str(), std::to_string(to.port).c_str()));
    return server_ && target &&
           lo_send_message_from(target.get(), server_.get(), address.c_str(), message.get()) >= 0;
}

int OscServer::onMessage(const char* path, const char* types, lo_arg** argv, int /*argc*/,
                         lo_message message, void* self) {
    auto& server = *static_cast<OscServer*>(self);
    server.handler_.message(
        OscIncoming{path, types, argv, server.senderOf(message), server.bundleDepth_ > 0});
    return 0;  // handled: liblo answers nothing of its own
}

int OscServer::onBundleStart(lo_timetag /*time*/, void* self) {
    ++static_cast<OscServer*>(self)->bundleDepth_;
    return 0;
}

int OscServer::onBundleEnd(void* self) {
    --static_cast<OscServer*>(self)->bundleDepth_;
    return 0;
}

void OscServer::onError(int number, const char* text, const char* /*where*/) {
    if (gServerAtWork != nullptr) {
        gServerAtWork->error(number, text);
    }
}

OscEndpoint OscServer::senderOf(lo_message message) const {
    if (fedSender_) {
        return *fedSender_;
    }
    const lo_address source = lo_message_get_source(message);
    const char* host = source ? lo_address_get_hostname(source) : nullptr;
    return OscEndpoint{host ? host : "", source ? PortNumber(lo_address_get_port(source)) : 0};
}

void OscServer::error(int number, const char* text) {
    if (!server_) {
        // liblo tries a port in use again and again, then says it found no free port.
        problem_ = number == LO_NOPORT ? "the port is in use" : (text ? text : "unknown error");
        return;
    }
    handler_.malformed(text ? text : "unreadable");
}

}  // namespace orvanta

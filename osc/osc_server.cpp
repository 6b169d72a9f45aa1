#include "osc/osc_server.h"

#include <arpa/inet.h>
#include <lo/lo_errors.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <vector>

#include "osc/osc_packet.h"

namespace orvanta {

namespace {

// The server inside a liblo call: liblo reports errors through a plain function without any
// context, and everything runs on one thread.
OscServer* gServerAtWork = nullptr;

// The largest UDP payload over IPv4.
constexpr std::size_t kLargestDatagram = 65507;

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
    datagram_.resize(kLargestDatagram);
    for (int received = 0; received < most; ++received) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t size = ::recvfrom(socket(), datagram_.data(), datagram_.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (size < 0) {
            return;
        }
        std::array<char, INET_ADDRSTRLEN> host{};
        ::inet_ntop(AF_INET, &from.sin_addr, host.data(), host.size());
        feed(std::span(datagram_).first(static_cast<std::size_t>(size)),
             OscEndpoint{host.data(), ntohs(from.sin_port)});
    }
}

void OscServer::feed(std::span<const std::byte> datagram, const OscEndpoint& sender) {
    // An empty datagram is nothing, as when it comes from the socket.
    if (!server_ || datagram.empty()) {
        return;
    }
    const AtWork atWork(*this);
    sender_ = sender;
    // liblo reads the datagram in place (byte order, padding checks): it gets a copy.
    std::vector<std::byte> bytes = WithTypeTags(datagram);
    lo_server_dispatch_data(server_.get(), bytes.data(), bytes.size());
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
        OscIncoming{path, types, argv, server.sender_, lo_message_length(message, path)});
    return 0;  // handled: liblo answers nothing of its own
}

void OscServer::onError(int number, const char* text, const char* /*where*/) {
    if (gServerAtWork != nullptr) {
        gServerAtWork->error(number, text);
    }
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

#include "tests/osc/osc_test_client.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "tests/support/event_loop.h"

namespace orvanta::test_support {

// notifier_ is built from server_'s socket, so server_ must stay declared before it in the class.
OscTestClient::OscTestClient()
    : server_(0, *this), notifier_(server_.socket(), QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated,
                     [this] { server_.receiveWaiting(64); });
}

void OscTestClient::send(int port, const std::string& address, const OscMessage& message) {
    server_.send(OscEndpoint{"127.0.0.1", port}, address, message);
}

void OscTestClient::sendBytes(int port, std::string_view bytes) {
    // Sending from the server's own socket makes this client's port the source, so an answer comes
    // back here.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(server_.socket(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
             sizeof to);
}

bool OscTestClient::waitFor(const std::string& address, Received& message) {
    auto found = received_.end();
    RunEventsUntil([&] {
        // Searched afresh at each check, since an arriving message can reallocate received_ and
        // invalidate an older iterator.
        found = std::ranges::find(received_, address, &Received::address);
        return found != received_.end();
    });
    if (found == received_.end()) {
        return false;
    }
    message = std::move(*found);
    received_.erase(found);
    return true;
}

OscTestClient::Reply OscTestClient::replyTo(const std::string& address) {
    auto found = received_.end();
    RunEventsUntil([&] {
        found = std::ranges::find_if(received_, [&](const Received& message) {
            return message.address == "/orvanta/reply" && !message.arguments.empty() &&
                   message.arguments[0] == Argument(address);
        });
        return found != received_.end();
    });
    // A reply without exactly three arguments is reported like a missing one and stays in
    // received_.
    if (found == received_.end() || found->arguments.size() != 3) {
        return Reply{false, "(none)"};
    }
    Reply reply{std::get<int>(found->arguments[1]) == 1,
                std::get<std::string>(found->arguments[2])};
    received_.erase(found);
    return reply;
}

OscTestClient::Reply OscTestClient::ask(int port, const std::string& address,
                                        const OscMessage& message) {
    // A reply to the same address left over from an earlier send would be taken first.
    send(port, address, message);
    return replyTo(address);
}

bool OscTestClient::confirm(int port) {
    send(port, "/orvanta/confirm");
    Received token;
    return waitFor("/orvanta/confirm", token) && token.arguments.size() == 1 &&
           ask(port, "/orvanta/confirm",
               OscMessage().add(std::get<std::string>(token.arguments[0])))
               .done;
}

std::vector<OscTestClient::Received> OscTestClient::takeAll() {
    // Reads the socket directly, without waiting for the notifier to fire.
    server_.receiveWaiting(1000);
    return std::exchange(received_, {});
}

void OscTestClient::message(const OscIncoming& incoming) {
    Received message{std::string(incoming.address), {}, incoming.size};
    for (int index = 0; index < incoming.count(); ++index) {
        switch (incoming.types[static_cast<std::size_t>(index)]) {
            case LO_INT32:
                message.arguments.emplace_back(static_cast<int>(incoming.number(index)));
                break;
            case LO_FLOAT:
                message.arguments.emplace_back(static_cast<float>(incoming.number(index)));
                break;
            default:
                message.arguments.emplace_back(std::string(incoming.string(index)));
                break;
        }
    }
    received_.push_back(std::move(message));
}

}  // namespace orvanta::test_support

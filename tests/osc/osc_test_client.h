#pragma once

#include <QSocketNotifier>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "osc/osc_message.h"
#include "osc/osc_server.h"

namespace orvanta::test_support {

// A control surface on a loopback port of its own: sends messages (or any bytes) to a port and
// keeps every message it is sent, read on Qt's event loop like the console's.
class OscTestClient final : private OscServerHandler {
public:
    using Argument = std::variant<int, float, std::string>;
    struct Received {
        std::string address;
        std::vector<Argument> arguments;
        std::size_t size = 0;  // in bytes, as sent
    };
    // An /orvanta/reply: done and the console's text, for the address it answers.
    struct Reply {
        bool done = false;
        std::string text;
        bool operator==(const Reply&) const = default;
    };

    OscTestClient();

    int port() const { return server_.port(); }
    void send(int port, const std::string& address, const OscMessage& message = OscMessage());
    void sendBytes(int port, std::string_view bytes);

    // Runs the event loop until a message at `address` has arrived (false when none came within
    // the loop's bound), then takes it from the received ones.
    bool waitFor(const std::string& address, Received& message);
    // The reply to `address`, waited for; a reply that never came is done=false, text "(none)".
    Reply replyTo(const std::string& address);
    // Sends `address` with `message` to `port` and waits for its reply.
    Reply ask(int port, const std::string& address, const OscMessage& message = OscMessage());
    // Confirms this client's address to the console at `port`: asks a token and echoes it.
    bool confirm(int port);
    // Every message received so far and not yet taken, after reading what the socket holds.
    std::vector<Received> takeAll();

private:
    void message(const OscIncoming& incoming) override;
    void malformed(std::string_view) override {}

    OscServer server_;
    QSocketNotifier notifier_;
    std::vector<Received> received_;
};

// How a failed expectation shows a reply.
inline void PrintTo(const OscTestClient::Reply& reply, std::ostream* out) {
    *out << (reply.done ? "done \"" : "refused \"") << reply.text << '"';
}

}  // namespace orvanta::test_support

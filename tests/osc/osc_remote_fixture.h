#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "osc/osc_remote.h"
#include "tests/osc/fake_remote_console.h"
#include "tests/osc/osc_test_client.h"
#include "tests/support/manual_scheduler.h"

namespace orvanta::test_support {

using Argument = OscTestClient::Argument;
using Reply = OscTestClient::Reply;

inline constexpr std::chrono::minutes kMinute{1};

inline OscMessage MessageOf(const std::vector<Argument>& arguments) {
    OscMessage message;
    for (const Argument& argument : arguments) {
        std::visit([&](const auto& value) { message.add(value); }, argument);
    }
    return message;
}

// A bundle of messages without arguments, immediate, as liblo writes it.
inline std::string Bundle(const std::vector<std::string>& addresses) {
    // LO_TT_IMMEDIATE, spelled without its C compound literal.
    constexpr lo_timetag kImmediate{0U, 1U};
    lo_bundle bundle = lo_bundle_new(kImmediate);
    for (const std::string& address : addresses) {
        lo_bundle_add_message(bundle, address.c_str(), lo_message_new());
    }
    std::size_t size = 0;
    void* bytes = lo_bundle_serialise(bundle, nullptr, &size);
    std::string datagram(static_cast<const char*>(bytes), size);
    std::free(bytes);
    lo_bundle_free_recursive(bundle);
    return datagram;
}

// OscRemote over real UDP on loopback, against a fake console, on a port of its own that the
// system picks, and a client whose address it has confirmed.
class OscRemoteTest : public ::testing::Test {
protected:
    OscRemoteTest() { start(); }

    void start(const OscSettings& settings = {}) {
        remote_.reset();
        remote_ = std::make_unique<OscRemote>(settings, console_, clock_, OscRemote::Port::AnyFree);
        ASSERT_TRUE(remote_->listening());
        startLines_ = std::exchange(console_.logLines, {});
        // The client's address is confirmed, so that answers are not bounded by its messages'
        // sizes; the confirmation's messages leave the second's budget whole.
        if (settings.allow == OscSettings().allow) {
            ASSERT_TRUE(client_.confirm(remote_->port()));
            clock_.advance(std::chrono::seconds(1));
        }
    }

    Reply ask(const std::string& address, const std::vector<Argument>& arguments = {}) {
        return client_.ask(remote_->port(), address, MessageOf(arguments));
    }
    std::string from() const { return "127.0.0.1:" + std::to_string(client_.port()); }
    // The lines logged since the last call.
    std::vector<std::string> newLogLines() { return std::exchange(console_.logLines, {}); }
    // Sends `bytes`, then a status query, whose reply shows the bytes were handled before it.
    void sendBytesAndSync(std::string_view bytes) {
        client_.sendBytes(remote_->port(), bytes);
        ASSERT_TRUE(ask("/orvanta/status").done);
    }

    ManualScheduler clock_;
    FakeRemoteConsole console_;
    OscTestClient client_;
    std::unique_ptr<OscRemote> remote_;
    // What it logged when it started.
    std::vector<std::string> startLines_;
};

}  // namespace orvanta::test_support

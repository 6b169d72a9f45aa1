#include "unitlink/posix_socket_layer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "tests/support/scripted_peer.h"
#include "unitlink/open_unit.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedPeer;

// A layer with one socket connected to a peer that reads and never answers.
class ReceiveFromSilentPeer : public ::testing::Test {
protected:
    ReceiveFromSilentPeer() { layer_.startup(); }

    SocketHandle connectSilently() {
        peers_.push_back(std::make_unique<ScriptedPeer>(
            [](const CommandFrame&, int) { return ScriptedPeer::Silence(); }));
        const SocketHandle socket = layer_.createTcpSocket();
        EXPECT_TRUE(layer_.connect(socket, kLocalAddress, peers_.back()->port(), 2s));
        return socket;
    }

    void expectTimedOut(SocketHandle socket, std::chrono::milliseconds timeout) {
        std::array<std::uint8_t, kFrameSize> bytes{};
        EXPECT_EQ(layer_.receive(socket, bytes, timeout), -1) << timeout.count() << " ms";
        EXPECT_EQ(layer_.lastError(), wsa_error::kTimedOut) << timeout.count() << " ms";
    }

    PosixSocketLayer layer_;
    std::vector<std::unique_ptr<ScriptedPeer>> peers_;
};

// Short bounds are waited out by poll() alone, longer ones first by the socket's own receive
// timeout: both end the same way.
TEST_F(ReceiveFromSilentPeer, EveryBoundEndsInTimedOut) {
    const SocketHandle socket = connectSilently();
    for (const auto timeout : {0ms, 20ms, 120ms}) {
        expectTimedOut(socket, timeout);
    }
    layer_.close(socket);
}

// The layer remembers each socket's receive timeout; a new socket that gets a closed one's
// number must still be bounded rather than wait for ever.
TEST_F(ReceiveFromSilentPeer, SocketNumberTakenOverFromAClosedSocketKeepsTheBound) {
    const SocketHandle first = connectSilently();
    expectTimedOut(first, 120ms);
    peers_.push_back(std::make_unique<ScriptedPeer>(
        [](const CommandFrame&, int) { return ScriptedPeer::Silence(); }));
    layer_.close(first);

    const SocketHandle second = layer_.createTcpSocket();
    ASSERT_EQ(second, first) << "the lowest free number is handed out again";
    ASSERT_TRUE(layer_.connect(second, kLocalAddress, peers_.back()->port(), 2s));
    expectTimedOut(second, 120ms);
    layer_.close(second);
}

}  // namespace
}  // namespace orvanta

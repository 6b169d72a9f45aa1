// OSC over TCP beside UDP (`*OscTcp`): SLIP and size-prefixed streams on the port number OSC
// listens on, answered in the stream's own framing, and stops forwarded to peer consoles that
// only their reply confirms. Over real TCP and UDP on loopback against fake consoles.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <lo/lo.h>

#include <QTcpSocket>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "osc/osc_control.h"
#include "osc/osc_remote.h"
#include "osc/osc_server.h"
#include "osc/osc_stream.h"
#include "tests/osc/fake_remote_console.h"
#include "tests/osc/osc_remote_fixture.h"
#include "tests/support/event_loop.h"
#include "tests/support/manual_scheduler.h"

namespace orvanta {
namespace {

using test_support::FakeRemoteConsole;
using test_support::ManualScheduler;
using test_support::OscRemoteTest;
using test_support::RunEventsUntil;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Adds TCP to otherwise default settings; UDP stays on beside it.
OscSettings OverTcp() {
    OscSettings settings;
    settings.tcp = true;
    return settings;
}

// Copies by length, as OSC packets hold NUL bytes that would end a C string early.
std::string Text(const std::vector<std::byte>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A stream client of the console's TCP port, in the framing of the bytes it writes.
class StreamClient {
public:
    // Connecting finishes only while events run, so the constructor runs them until the socket is
    // connected or the wait gives up. It doesn't fail the test itself; callers check connected().
    explicit StreamClient(int port) {
        socket_.connectToHost("127.0.0.1", static_cast<quint16>(port));
        connected_ = RunEventsUntil([&] { return socket_.state() == QTcpSocket::ConnectedState; });
    }
    bool connected() const { return connected_; }
    // Hands the bytes to Qt's write buffer. They may leave later, while next() or
    // closedByConsole() runs the event loop.
    void write(std::string_view bytes) {
        socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // The next packet the console sends, its framing taken off; empty when none came.
    std::string next() {
        // Reading inside the condition drains the socket at each check. A packet left over from an
        // earlier read is returned at once.
        RunEventsUntil([&] {
            read();
            return !packets_.empty();
        });
        if (packets_.empty()) {
            return {};
        }
        std::string packet = Text(packets_.front());
        // Packets are handed out in the order they came, so tests can check a sequence of replies.
        packets_.erase(packets_.begin());
        return packet;
    }
    // This client doesn't close its socket itself, so once connected, the unconnected state means
    // the console ended the connection.
    bool closedByConsole() {
        return RunEventsUntil([&] { return socket_.state() == QTcpSocket::UnconnectedState; });
    }
    // Taken from the bytes the console sent, not from those the client wrote, so it shows which
    // framing was used for the answer.
    std::optional<OscFraming> framing() const { return reader_.framing(); }

private:
    // One read may bring part of a packet or several. The reader is a member so that an unfinished
    // packet can carry over to the next call.
    void read() {
        // The span below points into this array without copying, so it needs a name and must
        // outlive the loop.
        const QByteArray bytes = socket_.readAll();
        for (std::vector<std::byte>& packet : reader_.read(std::as_bytes(
                 std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))))) {
            packets_.push_back(std::move(packet));
        }
    }

    QTcpSocket socket_;
    bool connected_ = false;
    OscStreamReader reader_;
    std::vector<std::vector<std::byte>> packets_;
};

// OSC pads each part with NULs to a multiple of four: 13 letters of address become 16 bytes, and
// the empty type tags "," become 4, which makes 20. The length is given because of those NULs.
const std::string kStop{"/orvanta/stop\0\0\0,\0\0\0", 20};
// SLIP puts its END byte on both sides. No byte of the stop needs escaping.
const std::string kSlipStop = "\xC0" + kStop + "\xC0";
// The size comes first as four bytes, highest first: 0x14 is 20, the length of kStop.
const std::string kSizedStop = std::string("\0\0\0\x14", 4) + kStop;

// The base constructor has already started a remote over UDP alone; this one replaces it, so the
// port is a new one.
class OscTcpTest : public OscRemoteTest {
protected:
    OscTcpTest() { start(OverTcp()); }
};

TEST_F(OscTcpTest, AStreamIsAnsweredInItsOwnFraming) {
    EXPECT_THAT(startLines_,
                Contains("OSC: listening on TCP port " + std::to_string(remote_->port()) + " too"));
    struct Case {
        const char* framing;
        std::string bytes;
        OscFraming answered;
    };
    // Each framing gets its own connection, as the framing belongs to a stream and not to the
    // remote.
    for (const Case& c : {Case{"SLIP", kSlipStop, OscFraming::Slip},
                          Case{"size prefix", kSizedStop, OscFraming::SizePrefix}}) {
        StreamClient client(remote_->port());
        ASSERT_TRUE(client.connected()) << c.framing;
        // One packet split over two writes, then two in one write.
        client.write(c.bytes.substr(0, 7));
        client.write(c.bytes.substr(7));
        // In SLIP this puts two END bytes side by side. The empty stretch between them must not
        // count as a packet, or more than three answers would come.
        client.write(c.bytes + c.bytes);
        for (int stop = 0; stop < 3; ++stop) {
            const std::string reply = client.next();
            // 14 letters of address padded to 16, then the type tags for a string, an int and a
            // string.
            EXPECT_THAT(reply, StartsWith(std::string("/orvanta/reply\0\0,sis", 20))) << c.framing;
            EXPECT_THAT(reply, HasSubstr("All Stop")) << c.framing;
        }
        EXPECT_EQ(client.framing(), c.answered) << c.framing;
    }
    // Two framings with three stops each.
    EXPECT_EQ(console_.calls.size(), 6u);
}

// A connection proves its address: a status over TCP is answered whole, never bounded by the
// query's size.
TEST_F(OscTcpTest, AStatusOverAStreamIsAnsweredWhole) {
    // Fills all ten units, with indexes 0 to 9, which makes the answer far longer than the 20
    // bytes of the query.
    for (int unit = 0; unit < 10; ++unit) {
        console_.units.push_back({unit, "Shoot Ready", 4, 120.0f, true, "Crane", true});
    }
    StreamClient client(remote_->port());
    ASSERT_TRUE(client.connected());
    client.write("\xC0" + std::string("/orvanta/status\0,\0\0\0", 20) + "\xC0");
    // The reports come in unit order and before the reply that closes the query.
    for (int unit = 1; unit <= 10; ++unit) {
        EXPECT_THAT(client.next(), StartsWith("/orvanta/unit/" + std::to_string(unit) + "/status"));
    }
    EXPECT_THAT(client.next(), HasSubstr("10 units connected"));
}

TEST_F(OscTcpTest, AStreamWhoseFramingIsLostIsClosedAndLogged) {
    StreamClient client(remote_->port());
    ASSERT_TRUE(client.connected());
    // 0xDB starts a SLIP escape, and 0x01 isn't one of the two codes that may follow it. From
    // there the packet can't be trusted, so the stream is closed instead of being searched for the
    // next packet.
    client.write(std::string("\xC0/orv\xDB\x01", 7));
    EXPECT_TRUE(client.closedByConsole());
    EXPECT_THAT(newLogLines(),
                ElementsAre(StartsWith("OSC: closed the TCP connection of 127.0.0.1:")));
    EXPECT_THAT(console_.calls, IsEmpty());
}

TEST_F(OscTcpTest, AConnectionFromAHostNotAllowedIsClosed) {
    OscSettings settings = OverTcp();
    settings.allow = "10.0.0.9";
    start(settings);
    // connected() isn't checked, because the console may close the connection as soon as it is
    // made. No bytes are written either: the host alone decides.
    StreamClient client(remote_->port());
    EXPECT_TRUE(client.closedByConsole());
    EXPECT_THAT(newLogLines(),
                ElementsAre("OSC: closed a TCP connection from 127.0.0.1 (not in OscAllow)"));
}

// liblo's own TCP client, with SLIP: a pattern stop reaches both units it names.
TEST_F(OscTcpTest, LibloSendsOverTcpWithSlip) {
    lo_address console =
        lo_address_new_with_proto(LO_TCP, "127.0.0.1", std::to_string(remote_->port()).c_str());
    ASSERT_NE(console, nullptr);
    // Without this liblo would put a size in front of each packet over TCP.
    lo_address_set_stream_slip(console, 1);
    // lo_send returns a negative number on failure. The pattern {1,2} goes out as written, and the
    // remote turns it into one command for each unit.
    EXPECT_GE(lo_send(console, "/orvanta/unit/{1,2}/stop", ""), 0);
    // Not an ASSERT, so that the address is freed even when the wait fails. Freeing it afterwards
    // keeps the connection open until both stops are in.
    EXPECT_TRUE(RunEventsUntil([&] { return console_.calls.size() == 2; }));
    lo_address_free(console);
    EXPECT_THAT(console_.calls,
                ElementsAre(StartsWith("command(0, Stop, 0)"), StartsWith("command(1, Stop, 0)")));
}

// A console A whose stops go to a peer: another console B, or nothing that answers.
class ForwardedStopTest : public ::testing::Test {
protected:
    void startA(const OscSettings& transport, int peerPort) {
        OscSettings settings = transport;
        peer_ = "127.0.0.1:" + std::to_string(peerPort);
        settings.stopPeers = peer_;
        a_ = std::make_unique<OscRemote>(settings, consoleA_, clock_, OscRemote::Port::AnyFree);
        ASSERT_TRUE(a_->listening());
        consoleA_.logLines.clear();
    }
    void startB(const OscSettings& transport) {
        b_ = std::make_unique<OscRemote>(transport, consoleB_, clock_, OscRemote::Port::AnyFree);
        ASSERT_TRUE(b_->listening());
    }

    // The remotes are declared after the clock and the consoles they are built on, and are
    // destroyed before them.
    ManualScheduler clock_;
    FakeRemoteConsole consoleA_;
    FakeRemoteConsole consoleB_;
    std::unique_ptr<OscRemote> b_;
    std::unique_ptr<OscRemote> a_;
    std::string peer_;
};

TEST_F(ForwardedStopTest, AStopOverTcpIsConfirmedByThePeersReply) {
    startB(OverTcp());
    startA(OverTcp(), b_->port());
    a_->stopPressed("Esc key", false);
    // The line is written when the peer's reply arrives, not when the stop is sent, so waiting for
    // it means waiting for the confirmation.
    ASSERT_TRUE(RunEventsUntil([&] { return !consoleA_.logLines.empty(); }));
    EXPECT_THAT(consoleB_.calls, ElementsAre(StartsWith("stop Stop forwarded from 127.0.0.1:")));
    EXPECT_THAT(consoleA_.logLines, ElementsAre("OSC: stop forwarded to " + peer_ +
                                                ", confirmed by its reply (Esc key)"));
    // The connection stays for the next stop.
    a_->stopPressed("Stop All", false);
    ASSERT_TRUE(RunEventsUntil([&] { return consoleA_.logLines.size() == 2; }));
    // Lets the whole time limit pass. A confirmed stop must not leave a wait behind that raises an
    // alarm later.
    clock_.advance(OscControl::kPeerConfirmWithin);
    EXPECT_EQ(consoleB_.calls.size(), 2u);
    EXPECT_THAT(consoleA_.alarms, IsEmpty());
}

TEST_F(ForwardedStopTest, AStopToAPeerThatIsDownIsAnAlarmAndNotLoggedForwarded) {
    startB(OscSettings());  // UDP only: nothing listens on its TCP port
    startA(OverTcp(), b_->port());
    a_->stopPressed("Esc key", false);
    // The clock isn't moved: a refused connection raises the alarm at once and doesn't wait for
    // the time limit.
    ASSERT_TRUE(RunEventsUntil([&] { return !consoleA_.alarms.empty(); }));
    EXPECT_THAT(consoleA_.alarms, ElementsAre("Stop not confirmed by peer " + peer_));
    EXPECT_THAT(consoleA_.logLines, ElementsAre("OSC: stop to peer " + peer_ +
                                                " not forwarded: connection refused (Esc key)"));
    // B does listen over UDP on this port number, so this also shows that A doesn't fall back to
    // UDP.
    EXPECT_THAT(consoleB_.calls, IsEmpty());
}

TEST_F(ForwardedStopTest, AStopOverUdpThatNoReplyConfirmsIsAnAlarm) {
    // Takes what arrives and never replies, like a peer that is reachable but doesn't obey.
    struct Deaf final : OscServerHandler {
        void message(const OscIncoming&) override {}
        void malformed(std::string_view) override {}
    } deaf;
    const OscServer silentPeer(0, deaf);
    startA(OscSettings(), silentPeer.port());
    a_->stopPressed("Esc key", false);
    // Checks the edge of the limit: at 999 ms there is no alarm yet, and one more millisecond
    // makes the full 1000 and raises it.
    clock_.advance(OscControl::kPeerConfirmWithin - std::chrono::milliseconds(1));
    EXPECT_THAT(consoleA_.alarms, IsEmpty());
    clock_.advance(std::chrono::milliseconds(1));
    EXPECT_THAT(consoleA_.alarms, ElementsAre("Stop not confirmed by peer " + peer_));
    EXPECT_THAT(consoleA_.logLines, ElementsAre("OSC: stop to peer " + peer_ +
                                                " not confirmed within 1000 ms (Esc key)"));
    // A UDP send that succeeds proves nothing about the peer, so without a reply the stop must not
    // be logged as forwarded.
    EXPECT_THAT(consoleA_.logLines, Not(Contains(StartsWith("OSC: stop forwarded"))));
}

}  // namespace
}  // namespace orvanta

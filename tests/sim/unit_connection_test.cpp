/*
 * Tests UnitConnection without a network or a real clock. The fixture gives the connection one end
 * of a socket pair and plays the console on the other, in a single thread, so bytes move only when
 * a test sends, receives, flushes or reads. Time is the fixture's now_, which tests set forward to
 * make delayed replies due or to shift the idle deadline. Requests carry rising numbers as values,
 * which makes a lost, repeated or reordered one show up in a comparison.
 */
#include "sim/unit_connection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <span>
#include <vector>

#include "protocol/protocol.h"
#include "tests/sim/sim_test_client.h"

namespace orvanta::sim {
namespace {

using namespace std::chrono_literals;
using test_support::Pipelined;
using test_support::Request;
namespace cc = protocol::command_code;

constexpr SimDuration kIdleLimit = 60s;

// A connection with a console at the other end of a socket pair, at a time the test sets.
class ConnectionToAConsole : public ::testing::Test {
protected:
    // The connection's end is made non-blocking, so that reading it when it is empty does not stop
    // the only thread. The fixture itself closes just the console's end.
    ConnectionToAConsole() {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        console_ = ends[1];
        connection_ = std::make_unique<UnitConnection>(ends[0], 0, now_);
    }

    ~ConnectionToAConsole() override {
        connection_.reset();
        ::close(console_);
    }

    // `count` GotoFrame requests whose values count up from `first`.
    static std::vector<CommandFrame> NumberedRequests(std::size_t first, std::size_t count) {
        std::vector<CommandFrame> requests;
        for (std::size_t number = first; number < first + count; ++number) {
            requests.push_back(Request(cc::kGotoFrame, static_cast<float>(number)));
        }
        return requests;
    }

    void consoleSends(std::span<const std::uint8_t> bytes) {
        // The console's end blocks and nobody reads meanwhile, so the bytes must fit in the socket
        // buffer or the test hangs here.
        ASSERT_EQ(::send(console_, bytes.data(), bytes.size(), 0),
                  static_cast<ssize_t>(bytes.size()));
    }

    // The values of every request the connection gives now, in the order it gives them.
    std::vector<float> takeAll() {
        std::vector<float> values;
        while (const std::optional<FrameBytes> request = connection_->takeRequest(now_)) {
            values.push_back(DecodeFrame(*request).values[0]);
        }
        return values;
    }

    static std::vector<float> Numbers(std::size_t first, std::size_t count) {
        std::vector<float> numbers;
        for (std::size_t number = first; number < first + count; ++number) {
            numbers.push_back(static_cast<float>(number));
        }
        return numbers;
    }

    // Reads what the console has been sent so far.
    void consoleReads() {
        // MSG_DONTWAIT ends the loop once nothing is left; the blocking socket would otherwise
        // wait for more.
        std::uint8_t sink[4096];
        while (::recv(console_, sink, sizeof sink, MSG_DONTWAIT) > 0) {
        }
    }

    bool waitsForRequests() const { return (connection_->pollEvents(now_) & POLLIN) != 0; }

    SimTime now_{};
    int console_ = -1;
    std::unique_ptr<UnitConnection> connection_;
};

TEST_F(ConnectionToAConsole, ReadsNoFurtherAheadThanItsBufferAndKeepsTheOrder) {
    constexpr std::size_t kHeld = UnitConnection::kRequestBufferFrames;
    // Nine requests more than the buffer holds, with the last one cut in half: the first receive
    // yields kHeld requests, the second the next 8, and the half waits for its other part to
    // become number kHeld + 8.
    const std::vector<std::uint8_t> bytes = Pipelined(NumberedRequests(0, kHeld + 9));
    const std::size_t splitInTheLast = bytes.size() - kFrameSize / 2;
    consoleSends(std::span(bytes).first(splitInTheLast));

    ASSERT_TRUE(connection_->receive());
    EXPECT_EQ(takeAll(), Numbers(0, kHeld));
    ASSERT_TRUE(connection_->receive());
    EXPECT_EQ(takeAll(), Numbers(kHeld, 8)) << "half a request is left over";
    consoleSends(std::span(bytes).subspan(splitInTheLast));
    ASSERT_TRUE(connection_->receive());
    EXPECT_EQ(takeAll(), Numbers(kHeld + 8, 1));
}

TEST_F(ConnectionToAConsole, WhileRepliesAreBackedUpItNeitherTakesNorReads) {
    FaultPlan heldBack;
    heldBack.replyDelay = 1s;
    const FrameBytes reply = EncodeFrame(Request(cc::kGetStatus));
    // Every reply is held back for a second, so none leaves and the queue grows until it reaches
    // the limit.
    for (std::size_t queued = 0; queued < UnitConnection::kMaxQueuedReplyBytes;
         queued += kFrameSize) {
        connection_->queueReply(reply, heldBack, now_);
    }
    consoleSends(Pipelined(NumberedRequests(0, 2)));
    EXPECT_FALSE(waitsForRequests());
    ASSERT_TRUE(connection_->receive());
    EXPECT_TRUE(takeAll().empty());

    now_ += 1s;
    // Sending and reading take turns, since a console that did not read could fill its socket
    // buffer and keep the queue from emptying.
    while (connection_->nextDue()) {
        ASSERT_TRUE(connection_->flush(now_));
        consoleReads();
    }
    EXPECT_TRUE(waitsForRequests()) << "the console has caught up";
    // The two requests sent during the backlog were left waiting, not dropped.
    EXPECT_EQ(takeAll(), Numbers(0, 2));
}

TEST_F(ConnectionToAConsole, ConsoleThatEndsItsSendingIsReadToItsLastRequest) {
    consoleSends(Pipelined(NumberedRequests(0, 2)));
    ::shutdown(console_, SHUT_WR);

    ASSERT_TRUE(connection_->receive());
    EXPECT_TRUE(connection_->inputEnded());
    // A socket at its end stays readable, so still asking for POLLIN would wake a poll loop again
    // and again.
    EXPECT_FALSE(waitsForRequests());
    EXPECT_EQ(takeAll(), Numbers(0, 2));
}

TEST_F(ConnectionToAConsole, IdleDeadlineFollowsRequestsRepliesAndRepliesHeldBack) {
    EXPECT_EQ(connection_->idleDeadline(kIdleLimit), now_ + kIdleLimit) << "from the connect";

    now_ = SimTime(10s);
    consoleSends(Pipelined(NumberedRequests(0, 1)));
    ASSERT_TRUE(connection_->receive());
    // Still 0 s + 60 s from the connect, although bytes came in at 10 s. Taking the request moves
    // the deadline to 10 s + 60 s = 70 s.
    EXPECT_EQ(connection_->idleDeadline(kIdleLimit), SimTime(60s)) << "bytes alone do not count";
    ASSERT_EQ(takeAll().size(), 1u);
    EXPECT_EQ(connection_->idleDeadline(kIdleLimit), SimTime(70s));

    FaultPlan heldBack;
    heldBack.replyDelay = 100s;
    connection_->queueReply(EncodeFrame(Request(cc::kGetStatus)), heldBack, now_);
    // The reply is due at 10 s + 100 s = 110 s, and the idle time runs from there: 110 s + 60 s =
    // 170 s. A delay longer than the limit thus does not make the connection idle.
    EXPECT_EQ(connection_->idleDeadline(kIdleLimit), SimTime(170s));

    // 20 s after the reply fell due. The deadline then counts from the actual sending, 130 s + 60
    // s = 190 s, not from the due time.
    now_ = SimTime(130s);
    ASSERT_TRUE(connection_->flush(now_));
    EXPECT_EQ(connection_->idleDeadline(kIdleLimit), SimTime(190s));
}

}  // namespace
}  // namespace orvanta::sim

/*
 * Runs the simulator's server on a loopback port and talks to it through real client sockets,
 * while its delays and timeouts follow a clock the test steps by hand. A typical test starts the
 * server with a fault plan, sends requests, waits until the command log shows they were taken,
 * steps the clock and then reads the replies. That order matters: a clock stepped before a command
 * was taken does not count towards its delay. The log is filled by the server while the test runs,
 * so it is shared under a mutex.
 */
#include "sim/sim_server.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "tests/sim/sim_test_client.h"

namespace orvanta::sim {
namespace {

using namespace std::chrono_literals;
using test_support::kQuietWait;
using test_support::kReplyWait;
using test_support::Request;
using test_support::SimClient;
namespace cc = protocol::command_code;
namespace error_code = protocol::error_code;
namespace run_state = protocol::run_state;

// The run state of a fresh unit, 0 in the log lines.
constexpr std::int16_t kIdle = run_state::kHhbFirst;

// A simulator on a free loopback port, on a clock the test steps, with its command log kept.
class SimulatorOnLoopback : public ::testing::Test {
protected:
    void start(SimConfig config = {}) {
        // Port 0 lets the system choose a free port, which connect() asks the server for, so tests
        // running at the same time do not collide.
        config.port = 0;
        // Called while the test may be reading the log, hence the lock; the notification wakes
        // awaitCommands().
        config.commandLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
            logged_.notify_all();
        };
        server_ = std::make_unique<SimServer>(std::move(config), clock_);
        ASSERT_TRUE(server_->start()) << server_->startError();
    }

    void startWithUnits(int units) {
        SimConfig config;
        config.units = units;
        start(config);
    }

    // Starts with `faults` for every unit and connects one console.
    std::unique_ptr<SimClient> startWithFaults(const FaultPlan& faults) {
        SimConfig config;
        config.faults = faults;
        start(config);
        return connect();
    }

    // Waits until the simulator has taken `count` commands in all. A reply the clock is to
    // release is only sure to fall due by the clock's next step once its command was taken.
    bool awaitCommands(std::size_t count) {
        // The count runs from the server's start and includes the commands sent by connectUnits().
        // The condition is tested before waiting, so commands logged earlier are not missed; false
        // means the time ran out.
        std::unique_lock lock(logMutex_);
        return logged_.wait_for(lock, kReplyWait, [&] { return log_.size() >= count; });
    }

    std::vector<std::string> log() {
        // Gives back a copy, so the caller can look at it without holding the lock.
        std::lock_guard lock(logMutex_);
        return log_;
    }

    std::unique_ptr<SimClient> connect() {
        auto client = std::make_unique<SimClient>(server_->port());
        EXPECT_TRUE(client->isConnected());
        return client;
    }

    // `count` consoles, each answered once before the next connects, so that the i-th of them
    // is unit index i.
    std::vector<std::unique_ptr<SimClient>> connectUnits(int count) {
        std::vector<std::unique_ptr<SimClient>> clients;
        for (int unit = 0; unit < count; ++unit) {
            clients.push_back(connect());
            // A connection can succeed before the server has accepted it; the reply proves that
            // this one has its unit. Each of these questions also adds a line to the command log.
            EXPECT_TRUE(clients.back()->ask(cc::kGetVersion));
        }
        return clients;
    }

    // The run state a unit reports, or -1 when it does not answer.
    static int statusOf(SimClient& client) {
        const std::optional<CommandFrame> reply = client.ask(cc::kGetStatus);
        // The reply carries the run state in param; the cast brings it back to the signed 16-bit
        // type of the run states.
        return reply ? static_cast<std::int16_t>(reply->param) : -1;
    }

    ManualClock clock_;
    std::mutex logMutex_;
    std::condition_variable logged_;
    std::vector<std::string> log_;
    // Declared last and so destroyed first: the server uses the clock, and its log callback the
    // mutex, the condition and the log.
    std::unique_ptr<SimServer> server_;
};

// --- units and connections ---

TEST_F(SimulatorOnLoopback, EachConnectionIsAUnitOfItsOwn) {
    start();
    auto units = connectUnits(2);
    ASSERT_TRUE(units[0]->ask(cc::kGotoFrame, 50.0f));
    EXPECT_EQ(statusOf(*units[0]), run_state::kGotoReady);
    EXPECT_EQ(statusOf(*units[1]), kIdle);
    // The server's own view must agree with what each console was told over its connection.
    EXPECT_EQ(server_->unitState(0)->runState, run_state::kGotoReady);
    EXPECT_EQ(server_->unitState(1)->runState, kIdle);
    EXPECT_EQ(server_->connectedUnits(), 2);
}

TEST_F(SimulatorOnLoopback, ConnectionsBeyondTheUnitCountAreClosed) {
    startWithUnits(2);
    auto units = connectUnits(2);

    // The system completes the connection before the server looks at it, so connect() succeeds and
    // the refusal shows as a close.
    auto third = connect();
    EXPECT_TRUE(third->isClosedByPeer());
    EXPECT_TRUE(units[0]->ask(cc::kGetVersion)) << "the units already connected carry on";
}

TEST_F(SimulatorOnLoopback, ClosedConnectionFreesItsUnitForAFreshStart) {
    startWithUnits(1);
    auto first = connect();
    // Leaves the unit in another state than idle, so the last check can tell a fresh unit from one
    // carried over.
    ASSERT_TRUE(first->ask(cc::kGotoFrame, 50.0f));
    first.reset();

    auto next = connect();
    EXPECT_EQ(statusOf(*next), kIdle) << "the slot's unit starts afresh";
}

TEST_F(SimulatorOnLoopback, PartialRequestWaitsForTheRest) {
    start();
    auto client = connect();
    const FrameBytes request = EncodeFrame(Request(cc::kGetVersion));
    const std::span<const std::uint8_t> bytes(request);
    client->sendBytes(bytes.first(40));
    // The server must neither answer 40 bytes nor drop them, as the rest completes the same
    // request.
    EXPECT_FALSE(client->reply(kQuietWait));

    client->sendBytes(bytes.subspan(40));
    const std::optional<CommandFrame> reply = client->reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->values[0], 1.10f);
}

TEST_F(SimulatorOnLoopback, PipelinedRequestsAreAnsweredInTurn) {
    start();
    auto client = connect();
    // More requests than a connection reads ahead and than one pass answers.
    const protocol::CommandCode queries[] = {cc::kGetVersion, cc::kGetMoveStart, cc::kGetMoveEnd,
                                             cc::kGetStatus, cc::kGetFrame};
    std::vector<CommandFrame> requests;
    for (int turn = 0; turn < 20; ++turn) {
        for (const protocol::CommandCode query : queries) {
            requests.push_back(Request(query));
        }
    }
    // Sends 20 times 5, so 100 requests, in one go. Neighbouring requests have different codes, so
    // a lost or swapped reply shows up in the comparison below.
    client->sendBytes(test_support::Pipelined(requests));
    for (std::size_t index = 0; index < requests.size(); ++index) {
        const std::optional<CommandFrame> reply = client->reply();
        ASSERT_TRUE(reply) << index;
        EXPECT_EQ(reply->major, requests[index].major) << index;
        EXPECT_EQ(reply->minor, requests[index].minor) << index;
    }
}

TEST_F(SimulatorOnLoopback, StopWrittenWhileAReplyIsHeldBackIsAnsweredAfterIt) {
    FaultPlan faults;
    faults.replyDelay = 100ms;
    auto client = startWithFaults(faults);
    client->send(Request(cc::kGotoFrame, 50.0f));
    // Each command must be taken before the clock moves, or its 100 ms would begin too late for
    // the single step below. Both replies then fall due together, and the order of sending has to
    // decide.
    ASSERT_TRUE(awaitCommands(1));
    client->send(Request(cc::kStop));
    ASSERT_TRUE(awaitCommands(2));
    clock_.advance(100ms);

    const std::optional<CommandFrame> first = client->reply();
    const std::optional<CommandFrame> second = client->reply();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->minor, cc::kGotoFrame.minor);
    EXPECT_EQ(first->major, cc::kGotoFrame.major);
    EXPECT_EQ(second->major, cc::kStop.major);
    EXPECT_EQ(second->minor, cc::kStop.minor);
}

TEST_F(SimulatorOnLoopback, ConnectionClosedMidRequestFreesItsUnit) {
    startWithUnits(1);
    auto first = connect();
    const FrameBytes request = EncodeFrame(Request(cc::kForwardRun));
    // The 20 bytes never become a command, so the close alone has to free the server's one unit.
    first->sendBytes(std::span(request).first(20));
    first.reset();

    auto next = connect();
    EXPECT_EQ(statusOf(*next), kIdle);
}

TEST_F(SimulatorOnLoopback, StopClosesEveryConnection) {
    start();
    auto client = connect();
    ASSERT_TRUE(client->ask(cc::kGetVersion));
    server_->stop();
    EXPECT_TRUE(client->isClosedByPeer());
}

TEST_F(SimulatorOnLoopback, PortInUseFailsToStartAndSaysWhy) {
    start();
    SimConfig config;
    // The first server still listens on this port, so the second cannot bind to it.
    config.port = server_->port();
    SimServer second(config, clock_);
    EXPECT_FALSE(second.start());
    EXPECT_THAT(second.startError(), ::testing::HasSubstr("cannot listen on 127.0.0.1"));
}

// --- consoles that flood, go quiet or stop sending ---

TEST_F(SimulatorOnLoopback, FloodThatIsNeverReadLeavesTheOtherUnitsServed) {
    start();
    test_support::RequestFlood flood(server_->port());
    ASSERT_TRUE(flood.isConnected());
    // Makes sure the flood is under way before the other console connects; otherwise the questions
    // could be answered before there was any load.
    ASSERT_TRUE(flood.awaitSent(test_support::RequestFlood::kWriteBytes, kReplyWait));
    auto client = connect();
    for (int question = 0; question < 20; ++question) {
        ASSERT_TRUE(client->ask(cc::kGetVersion)) << question;
    }
    EXPECT_EQ(server_->connectedUnits(), 2) << "the flooding console keeps its unit";
}

TEST_F(SimulatorOnLoopback, RequestsBeforeAHalfCloseAreAnsweredThenTheConnectionEnds) {
    FaultPlan faults;
    faults.replyDelay = 100ms;
    auto client = startWithFaults(faults);
    const FrameBytes unfinished = EncodeFrame(Request(cc::kGetFrame));
    const CommandFrame requests[] = {Request(cc::kGetVersion), Request(cc::kGetMoveEnd)};
    client->sendBytes(test_support::Pipelined(requests));
    // Two whole requests and 40 bytes of a third, then the end of sending. Only whole requests
    // reach the log, so the wait below is for two.
    client->sendBytes(std::span(unfinished).first(40));
    client->endSending();
    ASSERT_TRUE(awaitCommands(2));
    EXPECT_FALSE(client->reply(kQuietWait)) << "the replies are still held back";
    // Both requests were taken at the same clock time, so one step releases both replies. The
    // connection may close only after they have gone out.
    clock_.advance(100ms);

    EXPECT_EQ(client->reply()->values[0], 1.10f);
    EXPECT_EQ(client->reply()->values[0], 250.0f);
    EXPECT_TRUE(client->isClosedByPeer()) << "the unfinished request is never answered";
}

// A simulator that closes connections idle for a minute.
class SimulatorClosingIdleConnections : public SimulatorOnLoopback {
protected:
    static constexpr auto kIdleTimeout = 60s;

    void startClosingIdleOnes(FaultPlan faults = {}) {
        SimConfig config;
        config.idleTimeout = kIdleTimeout;
        config.faults = faults;
        start(config);
    }
};

TEST_F(SimulatorClosingIdleConnections, PartRequestsHoldTheUnitsOnlyUntilTheTimeout) {
    startClosingIdleOnes();
    auto units = connectUnits(protocol::kUnitCount);
    const FrameBytes request = EncodeFrame(Request(cc::kGetVersion));
    for (auto& unit : units) {
        // One byte short of a request, sent by every unit at clock time 0, so none of them counts
        // as a command yet.
        unit->sendBytes(std::span(request).first(kFrameSize - 1));
    }
    SimClient& active = *units.back();
    EXPECT_TRUE(connect()->isClosedByPeer()) << "every unit is taken";

    clock_.advance(kIdleTimeout / 2);
    // The last byte completes this unit's request after 30 s, and its idle time starts again from
    // there.
    ASSERT_TRUE(active.sendBytes(std::span(request).last(1)));
    ASSERT_TRUE(active.reply());
    // The silent units now stand at 59.999 s and must still hold their places; the next
    // millisecond brings them to 60 s, while the active one has been idle for 30 s.
    clock_.advance(kIdleTimeout / 2 - 1ms);
    EXPECT_TRUE(connect()->isClosedByPeer()) << "not idle long enough yet";

    clock_.advance(1ms);
    // Stops before the last unit, the active one, which must stay connected.
    for (std::size_t unit = 0; unit + 1 < units.size(); ++unit) {
        EXPECT_TRUE(units[unit]->isClosedByPeer()) << unit;
    }
    auto newcomer = connect();
    EXPECT_TRUE(newcomer->ask(cc::kGetVersion)) << "a freed unit takes the newcomer";
    EXPECT_TRUE(active.ask(cc::kGetVersion)) << "the console that asked keeps its unit";
}

TEST_F(SimulatorClosingIdleConnections, ReplyHeldBackLongerThanTheTimeoutStillArrives) {
    FaultPlan faults;
    // The delay is 120 s against a timeout of 60 s. A unit that still owes a reply must not count
    // as idle, or the connection would close before the reply was sent.
    faults.replyDelay = kIdleTimeout * 2;
    startClosingIdleOnes(faults);
    auto client = connect();
    client->send(Request(cc::kGetVersion));
    ASSERT_TRUE(awaitCommands(1));
    clock_.advance(kIdleTimeout * 2);
    EXPECT_TRUE(client->reply());

    clock_.advance(kIdleTimeout);
    EXPECT_TRUE(client->isClosedByPeer()) << "idle from the moment its reply went out";
}

// --- setting units up from a test ---

TEST_F(SimulatorOnLoopback, PlacedUnitIsSeenByItsConsoleAndMovesOnTheClock) {
    start();
    auto units = connectUnits(2);
    SimClient& first = *units[0];
    SimClient& second = *units[1];
    // Index 1 is the second console, since connectUnits() hands out the units in order.
    ASSERT_TRUE(server_->placeUnit(1, run_state::kRunning, 40.0f));
    EXPECT_EQ(statusOf(second), run_state::kRunning);
    EXPECT_EQ(second.ask(cc::kGetFrame)->values[0], 40.0f);

    clock_.advance(1s);
    // At the default 25 frames per second and speed 0.5 a unit moves 12.5 frames in a second: 40 +
    // 12.5 = 52.5.
    EXPECT_EQ(second.ask(cc::kGetFrame)->values[0], 52.5f);
    EXPECT_EQ(server_->unitState(1)->frame, 52.5f);
    EXPECT_EQ(statusOf(first), kIdle);
}

TEST_F(SimulatorOnLoopback, UnitPlacedBeforeItsConsoleConnectsIsFoundSo) {
    start();
    // A state placed in an empty slot has to last until a console connects, unlike the state a
    // closed connection leaves behind.
    ASSERT_TRUE(server_->placeUnit(0, run_state::kShootReady, 0.0f));
    auto client = connect();
    EXPECT_EQ(statusOf(*client), run_state::kShootReady);
}

TEST_F(SimulatorOnLoopback, UnitIndexOutsideTheSlotsIsRefused) {
    start();
    // Indexes start at 0, so the unit count itself is the first one out of range; -1 tries the
    // other end.
    const int beyondTheLast = protocol::kUnitCount;
    EXPECT_FALSE(server_->placeUnit(beyondTheLast, kIdle, 0.0f));
    EXPECT_FALSE(server_->unitState(-1));
    EXPECT_FALSE(server_->setUnitFaults(beyondTheLast, FaultPlan{}));
}

// --- faults ---

TEST_F(SimulatorOnLoopback, DelayedReplyLeavesWhenTheClockSaysSo) {
    FaultPlan faults;
    faults.replyDelay = 200ms;
    auto client = startWithFaults(faults);
    client->send(Request(cc::kGetVersion));
    ASSERT_TRUE(awaitCommands(1));
    EXPECT_FALSE(client->reply(kQuietWait));
    // 199 ms of the 200 must not release the reply; the last millisecond must.
    clock_.advance(199ms);
    EXPECT_FALSE(client->reply(kQuietWait));
    clock_.advance(1ms);
    const std::optional<CommandFrame> reply = client->reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->values[0], 1.10f);
}

TEST_F(SimulatorOnLoopback, ReplyInPiecesArrivesPieceByPiece) {
    FaultPlan faults;
    faults.pieceSize = 10;
    faults.pieceGap = 5ms;
    auto client = startWithFaults(faults);
    client->send(Request(cc::kGetMoveEnd));

    FrameBytes bytes{};
    std::size_t received = 0;
    while (received < kFrameSize) {
        const int got = client->receiveSome(std::span(bytes).subspan(received), kReplyWait);
        // Each piece is 10 bytes, except that the last may be shorter. A larger read would mean
        // that two pieces went out without a clock step between them.
        ASSERT_EQ(got, static_cast<int>(std::min<std::size_t>(10, kFrameSize - received)));
        received += static_cast<std::size_t>(got);
        // The next piece is due 5 ms after this one, so without the step the next read would time
        // out.
        clock_.advance(5ms);
    }
    EXPECT_EQ(DecodeFrame(bytes).values[0], 250.0f);
}

TEST_F(SimulatorOnLoopback, UnitThatStopsAnsweringStaysConnected) {
    FaultPlan faults;
    faults.stopAnsweringAfter = 2;
    auto client = startWithFaults(faults);
    EXPECT_TRUE(client->ask(cc::kGetVersion));
    EXPECT_TRUE(client->ask(cc::kGetStatus));
    client->send(Request(cc::kForwardRun));
    // The third command is logged although it gets no reply, so the test can tell silence from a
    // command that has not arrived yet.
    ASSERT_TRUE(awaitCommands(3));
    EXPECT_FALSE(client->reply(kQuietWait));
    EXPECT_EQ(server_->unitState(0)->runState, kIdle) << "an unanswered command is not carried out";
    EXPECT_EQ(server_->connectedUnits(), 1);
}

TEST_F(SimulatorOnLoopback, UnitThatClosesAfterTwoCommandsAnswersThemFirst) {
    FaultPlan faults;
    faults.closeAfter = 2;
    faults.replyDelay = 10ms;
    auto client = startWithFaults(faults);
    client->send(Request(cc::kGetVersion));
    client->send(Request(cc::kGetStatus));
    client->send(Request(cc::kGetFrame));
    // Waits for two commands although three were sent, because the unit closes after the second.
    // Both replies are still held back then, and the close has to wait for them.
    ASSERT_TRUE(awaitCommands(2));
    clock_.advance(10ms);
    EXPECT_TRUE(client->reply());
    EXPECT_TRUE(client->reply());
    EXPECT_TRUE(client->isClosedByPeer());
}

TEST_F(SimulatorOnLoopback, UnitThatClosesAtOnceNeverAnswers) {
    FaultPlan faults;
    // Zero is a real setting: the connection ends before any command is taken.
    faults.closeAfter = 0;
    auto client = startWithFaults(faults);
    EXPECT_TRUE(client->isClosedByPeer());
}

TEST_F(SimulatorOnLoopback, ForcedErrorAnswersOneCommandAndLeavesItUndone) {
    FaultPlan faults;
    faults.forcedError = ForcedError{cc::kForwardRun, error_code::kNotDone};
    auto client = startWithFaults(faults);
    const std::optional<CommandFrame> refused = client->ask(cc::kForwardRun);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->error, error_code::kNotDone);
    EXPECT_EQ(refused->major, cc::kForwardRun.major);
    EXPECT_EQ(refused->minor, cc::kForwardRun.minor);
    // The forced error takes the place of the command, so the unit must not have started to run.
    EXPECT_EQ(statusOf(*client), kIdle);
    EXPECT_EQ(client->ask(cc::kBackwardRun)->error, error_code::kNone)
        << "other commands are untouched";
}

TEST_F(SimulatorOnLoopback, StatusWithoutCountStillCarriesTheRunStateAfterItsCommands) {
    FaultPlan faults;
    // GotoFrame and the first GetStatus are the two commands that pass normally. From the third
    // command on a status reply has count 0 but still carries the run state, and GetFrame as the
    // fourth keeps its count.
    faults.statusCountZeroAfter = 2;
    auto client = startWithFaults(faults);
    ASSERT_TRUE(client->ask(cc::kGotoFrame, 50.0f));
    EXPECT_EQ(client->ask(cc::kGetStatus)->count, 1) << "the second command is still counted";

    const std::optional<CommandFrame> status = client->ask(cc::kGetStatus);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->count, 0);
    EXPECT_EQ(status->error, error_code::kNone);
    EXPECT_EQ(static_cast<std::int16_t>(status->param), run_state::kGotoReady);
    EXPECT_EQ(client->ask(cc::kGetFrame)->count, 1) << "other commands keep their count";
    ASSERT_TRUE(awaitCommands(4));
    // Index 2 is the third command, the first status without a count; such a line ends in "count
    // 0".
    EXPECT_EQ(log()[2], "unit 1 (3,1) GetStatus value 0 -> error 0, run state 3, count 0");
}

TEST_F(SimulatorOnLoopback, UnitOwnFaultsApplyToThatUnitAlone) {
    start();
    auto units = connectUnits(2);
    SimClient& first = *units[0];
    SimClient& second = *units[1];
    FaultPlan slow;
    slow.replyDelay = 100ms;
    ASSERT_TRUE(server_->setUnitFaults(1, slow));

    second.send(Request(cc::kGetVersion));
    // Two commands came from connectUnits(), so the delayed one is the third. It must be taken
    // before the clock is stepped.
    ASSERT_TRUE(awaitCommands(3));
    EXPECT_TRUE(first.ask(cc::kGetVersion));
    EXPECT_FALSE(second.reply(kQuietWait));
    clock_.advance(100ms);
    EXPECT_TRUE(second.reply());

    // No plan of its own puts the unit back under the plan for all units, which has no delay here,
    // so the answer comes without a clock step.
    server_->setUnitFaults(1, std::nullopt);
    EXPECT_TRUE(second.ask(cc::kGetVersion)) << "back on the simulator's plan";
}

TEST_F(SimulatorOnLoopback, FaultsChangedWhileRunningApplyToTheNextCommand) {
    start();
    auto client = connect();
    ASSERT_TRUE(client->ask(cc::kGetVersion));
    FaultPlan failing;
    failing.forcedError = ForcedError{cc::kGetVersion, error_code::kNotDoneToo};
    // The same command was answered without a fault before, on the same connection, so the new
    // plan must reach units that are already connected.
    server_->setFaults(failing);
    EXPECT_EQ(client->ask(cc::kGetVersion)->error, error_code::kNotDoneToo);
}

// --- running out of file descriptors ---

// Lowers the process's limit on file descriptors so that exactly one more can be opened, and
// puts the limit back when it goes.
class OneDescriptorLeft {
public:
    OneDescriptorLeft() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        // Every number below the lowest free one is taken.
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(lowestFree);
        rlimit lowered = saved_;
        // The limit is one more than the highest number allowed. If 9 is the lowest free
        // descriptor, a limit of 10 lets 9 be opened and nothing after it. The hard limit stays as
        // it was, so the old value can be set again without special rights.
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree) + 1;
        lowered_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    // Must run before other tests, which need more descriptors; as a local or member object it
    // does so even when an assertion ends the test early.
    ~OneDescriptorLeft() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    OneDescriptorLeft(const OneDescriptorLeft&) = delete;
    OneDescriptorLeft& operator=(const OneDescriptorLeft&) = delete;

    bool lowered() const { return lowered_; }

private:
    rlimit saved_{};
    bool lowered_ = false;
};

// One console connected and served, and a second one that connects when the process has no
// descriptor left for the simulator to accept it with: it waits in the listener's backlog.
class SimulatorOutOfDescriptors : public SimulatorOnLoopback {
protected:
    void startWithOneWaiting() {
        start();
        served_ = connect();
        ASSERT_TRUE(served_->ask(cc::kGetVersion));
        // Lowered after the first console was served, because client and server share this process
        // and each connection takes a descriptor at both ends.
        limit_.emplace();
        ASSERT_TRUE(limit_->lowered());
        waiting_ = connect();  // takes the last descriptor
        // Three round trips, each answered in a pass of the server loop of its own: the first
        // pass tried to accept the waiting console, and a loop that tried at every pass would
        // have tried again by the third reply.
        for (int trip = 0; trip < 3; ++trip) {
            ASSERT_TRUE(served_->ask(cc::kGetStatus)) << trip;
        }
    }

    // Optional, so that a test can lift the limit while both consoles stay connected.
    std::optional<OneDescriptorLeft> limit_;
    std::unique_ptr<SimClient> served_;
    std::unique_ptr<SimClient> waiting_;
};

TEST_F(SimulatorOutOfDescriptors, ListenerRestsWhileTheConnectedUnitsAreServed) {
    startWithOneWaiting();
    EXPECT_EQ(server_->descriptorShortages(), 1) << "one accept, not one at every pass";

    limit_.reset();
    // The request waits in the system's buffer, as the server has not accepted this connection
    // yet.
    ASSERT_TRUE(waiting_->send(Request(cc::kGetVersion)));
    // A free descriptor alone does not wake the listener here: the limit is already lifted, but
    // the rest lasts until the clock has run its full length.
    clock_.advance(kListenerRest - 1ms);
    EXPECT_FALSE(waiting_->reply(kQuietWait)) << "still resting";
    clock_.advance(1ms);
    EXPECT_TRUE(waiting_->reply()) << "accepted once the rest is over";
}

TEST_F(SimulatorOutOfDescriptors, ClosedConnectionEndsTheRest) {
    startWithOneWaiting();
    // The limit stays low and the clock stands still, so the close itself has to make the server
    // accept again.
    served_.reset();
    EXPECT_TRUE(waiting_->ask(cc::kGetVersion)) << "the descriptor it freed takes the waiting one";
    EXPECT_EQ(server_->connectedUnits(), 1);
}

// --- the command log ---

TEST_F(SimulatorOnLoopback, CommandLogHasALinePerCommand) {
    SimConfig config;
    // Key 0 is the unit that the log calls unit 1.
    config.unitFaults[0].stopAnsweringAfter = 2;
    start(config);
    auto client = connect();
    client->ask(cc::kGotoFrame, 12.5f);
    // No command has the code 7,1. It is answered with error 1 and still counts as the second
    // command, which is why the Goto after it gets no reply.
    client->ask(protocol::CommandCode{7, 1});
    client->send(Request(cc::kGoto));
    ASSERT_TRUE(awaitCommands(3));
    // The whole log is compared, so one line too many would fail as well. The run state stays 3
    // after the unknown command, as GotoFrame left it.
    EXPECT_THAT(log(),
                ::testing::ElementsAre("unit 1 (2,0) GotoFrame value 12.5 -> error 0, run state 3",
                                       "unit 1 (7,1) Unknown value 0 -> error 1, run state 3",
                                       "unit 1 (1,5) Goto value 0 -> no reply"));
}

TEST(CommandLogLine, NamesARequestWithAWrongMagic) {
    CommandFrame request = Request(cc::kGetStatus);
    request.magic = 0xBEEF;
    // Calls the formatting function directly, without a server. Index 4 prints as unit 5, and
    // BadMagic stands in place of GetStatus although the code 3,1 is still shown.
    EXPECT_EQ(CommandLogLine(4, request, UnitReply(request, error_code::kBadMajor), kIdle),
              "unit 5 (3,1) BadMagic value 0 -> error 1, run state 0");
}

}  // namespace
}  // namespace orvanta::sim

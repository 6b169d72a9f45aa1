/*
 * Plays units that record when each command reached them. A peer's thread accepts one connection,
 * then loops over poll(): it reads a request, stamps it, queues the answer with a due time and
 * sends what has fallen due. The stamps are shared with the benchmark's thread under a mutex,
 * while the queue stays on the peer's thread. RecordingUnits measures how far the stamps of its
 * peers lie apart.
 */
#include "bench/recording_peer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "bench/raw_frame_io.h"

namespace orvanta::bench {

namespace {

// How long poll() may wait for a request while an answer is due: until it is, rounded up.
int MillisecondsUntil(RecordingPeer::Clock::time_point due) {
    // Rounding down would turn 0.4 ms into 0 and make poll() spin until the answer is due; rounded
    // up, it waits 1 ms. An overdue answer gives 0, because a negative timeout would wait without
    // end.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(due - RecordingPeer::Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

RecordingPeer::RecordingPeer() {
    listener_ = ListenOnLoopback(port_);
    if (listener_ < 0) {
        return;
    }
    thread_ = std::thread([this] {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            // Published so that the destructor can shut it down and close it; serve() leaves it
            // open when it returns.
            connection_ = connection;
            serve(connection);
        }
    });
}

RecordingPeer::~RecordingPeer() {
    // Wakes the thread still waiting in accept() or poll().
    EndServingPeer(listener_, connection_, thread_);
}

std::optional<RecordingPeer::Clock::time_point> RecordingPeer::lastRead(
    protocol::CommandCode command) const {
    std::lock_guard lock(mutex_);
    const auto found = lastRead_.find({command.major, command.minor});
    return found == lastRead_.end() ? std::nullopt : std::optional(found->second);
}

void RecordingPeer::serve(int connection) {
    const int on = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::deque<Answer> answers;
    for (;;) {
        pollfd watched{connection, POLLIN, 0};
        const int timeout = answers.empty() ? -1 : MillisecondsUntil(answers.front().due);
        const int ready = ::poll(&watched, 1, timeout);
        // A timeout (ready is 0) skips the read and only sends. After a read the same pass goes on
        // to sendDue, so an undelayed answer leaves at once.
        if (ready < 0 || (ready > 0 && !readRequest(connection, answers)) ||
            !sendDue(connection, answers)) {
            return;
        }
    }
}

bool RecordingPeer::readRequest(int connection, std::deque<Answer>& answers) {
    FrameBytes request{};
    if (!ReceiveFrame(connection, request)) {
        return false;
    }
    const Clock::time_point readAt = Clock::now();
    const CommandFrame frame = DecodeFrame(request);
    {
        std::lock_guard lock(mutex_);
        lastRead_[{frame.major, frame.minor}] = readAt;
    }
    FrameBytes reply = EchoReply(request);
    if (keepsGotoState_) {
        reply = withRunState(frame, reply);
    }
    answers.push_back({readAt + replyDelay_.load(), reply});
    return true;
}

// The state changes when a request is read, not when its delayed answer goes out, so a status
// request read right after a goto frame already reports Goto Ready.
FrameBytes RecordingPeer::withRunState(const CommandFrame& request, const FrameBytes& echo) {
    const protocol::CommandCode command{request.major, request.minor};
    namespace code = protocol::command_code;
    if (command == code::kGotoFrame) {
        runState_ = protocol::run_state::kGotoReady;
    } else if (command == code::kGoto || command == code::kStop) {
        runState_ = 0;
    } else if (command == code::kGetStatus) {
        CommandFrame status = DecodeFrame(echo);
        status.param = static_cast<std::uint16_t>(runState_);
        return EncodeFrame(status);
    }
    return echo;
}

// Only the front is examined, which keeps request order when the delay shrinks: with one answer
// due at 800 ms and the next at 10 ms, the second waits for the first.
bool RecordingPeer::sendDue(int connection, std::deque<Answer>& answers) {
    while (!answers.empty() && answers.front().due <= Clock::now()) {
        if (!SendFrame(connection, answers.front().reply)) {
            return false;
        }
        answers.pop_front();
    }
    return true;
}

RecordingUnits::RecordingUnits() {
    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        // Held by pointer because a peer can be neither copied nor moved.
        peers_.push_back(std::make_unique<RecordingPeer>());
    }
}

std::array<std::uint16_t, protocol::kUnitCount> RecordingUnits::ports() const {
    std::array<std::uint16_t, protocol::kUnitCount> ports{};
    for (std::size_t unit = 0; unit < ports.size(); ++unit) {
        ports[unit] = peers_[unit]->port();
    }
    return ports;
}

std::optional<double> RecordingUnits::spreadOfReadsSince(protocol::CommandCode code,
                                                         RecordingPeer::Clock::time_point since) {
    auto first = RecordingPeer::Clock::time_point::max();
    auto last = RecordingPeer::Clock::time_point::min();
    for (const std::unique_ptr<RecordingPeer>& peer : peers_) {
        const std::optional<RecordingPeer::Clock::time_point> read = peer->lastRead(code);
        // One unit without a read at or after `since` empties the whole result. Otherwise reads at
        // 100, 130 and 180 µs give 80.
        if (!read || *read < since) {
            return std::nullopt;
        }
        first = std::min(first, *read);
        last = std::max(last, *read);
    }
    return std::chrono::duration<double, std::micro>(last - first).count();
}

}  // namespace orvanta::bench

#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "protocol/command_frame.h"
#include "protocol/protocol.h"

namespace orvanta::bench {

// A unit on a free loopback port that notes when it read each frame: it accepts one connection
// and, on a thread of its own, reads every 85-byte request the moment it arrives, notes the time
// (steady clock) for its command, and answers it with its echo (see EchoReply) at once or
// `replyDelay` after it arrived. A unit that answers late still reads at once: the time a
// command reached it is the console's doing, not its own.
class RecordingPeer {
public:
    using Clock = std::chrono::steady_clock;

    RecordingPeer();
    ~RecordingPeer();
    RecordingPeer(const RecordingPeer&) = delete;
    RecordingPeer& operator=(const RecordingPeer&) = delete;

    // 0 when the peer could not listen.
    std::uint16_t port() const { return port_; }
    // From the next request on, each is answered this long after it arrived (0: at once); the
    // answers still go out in the order of their requests.
    void setReplyDelay(std::chrono::microseconds delay) { replyDelay_ = delay; }
    // From now on the peer keeps a run state as a unit would: a goto frame takes it into Goto
    // Ready, a Goto or a Stop back to standing, and its status replies tell it (0 before).
    void keepGotoState() { keepsGotoState_ = true; }
    // When the peer last read a request of `command`, if ever.
    std::optional<Clock::time_point> lastRead(protocol::CommandCode command) const;

private:
    struct Answer {
        Clock::time_point due;
        FrameBytes reply;
    };

    void serve(int connection);
    // False when the connection ended.
    bool readRequest(int connection, std::deque<Answer>& answers);
    static bool sendDue(int connection, std::deque<Answer>& answers);
    // The echo of `request`, its param the run state for a status request.
    FrameBytes withRunState(const CommandFrame& request, const FrameBytes& echo);

    int listener_ = -1;
    std::atomic<int> connection_{-1};
    std::uint16_t port_ = 0;
    std::atomic<std::chrono::microseconds> replyDelay_{};
    std::atomic<bool> keepsGotoState_{false};
    // Only the peer's thread reads and writes it.
    std::int16_t runState_ = 0;
    mutable std::mutex mutex_;
    std::map<std::pair<std::uint16_t, std::uint16_t>, Clock::time_point> lastRead_;
    std::thread thread_;
};

// Ten recording peers, as ten units on ten machines.
class RecordingUnits {
public:
    RecordingUnits();

    RecordingPeer& unit(int unit) { return *peers_[static_cast<std::size_t>(unit)]; }
    // A 0 for a peer that could not listen.
    std::array<std::uint16_t, protocol::kUnitCount> ports() const;
    // How far apart in time, in microseconds, the units last read `code`, once every unit has
    // read it since `since`; nothing before.
    std::optional<double> spreadOfReadsSince(protocol::CommandCode code,
                                             RecordingPeer::Clock::time_point since);

private:
    std::vector<std::unique_ptr<RecordingPeer>> peers_;
};

}  // namespace orvanta::bench

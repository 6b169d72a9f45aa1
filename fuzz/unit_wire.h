#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "base/scheduler.h"
#include "protocol/command_frame.h"

namespace orvanta::fuzz {

using TimePoint = Scheduler::Clock::time_point;

// One connection between the console and a fuzzed unit as the unit saw it: every request the
// console wrote, every byte that came back, and what the link's framing rules make of them,
// written out again here rather than taken from the code under test:
// - the k-th 85 bytes the unit sends are the reply to the k-th request, and must echo its
//   major and minor;
// - a byte that arrives while the requests written so far cannot claim it (no request waits
//   for it) loses the framing;
// - requests that wait through the silence limit without a byte arriving lose the link;
// - a reconnection (a connection the console made of itself) whose version request, its first,
//   has no reply within the reply bound is let go.
// Once the framing is lost, or the console's link has left this connection, no reply that
// arrives whole only later may reach a caller.
class UnitWire {
public:
    UnitWire(int unit, int handle, bool answersAtOnce)
        : unit_(unit), handle_(handle), answersAtOnce_(answersAtOnce) {}

    int unit() const { return unit_; }
    int handle() const { return handle_; }
    // The unit answers every request from inside the console's write.
    bool answersAtOnce() const { return answersAtOnce_; }

    void requestWritten(const FrameBytes& request, TimePoint now);
    // `linkOnWire`: the console's link was still on this connection when the bytes came.
    void bytesArrived(std::span<const std::uint8_t> bytes, bool linkOnWire, TimePoint now);
    void closedByUnit() { closedByUnit_ = true; }
    // The console took its link off this connection itself (disconnect, reopen).
    void letGoByConsole() { letGoByConsole_ = true; }
    // The operator's Open made this connection, not a reconnection.
    void openedByOperator() { openedByOperator_ = true; }

    std::size_t requestCount() const { return requests_.size(); }
    std::size_t wholeReplies() const { return stream_.size() / kFrameSize; }
    const FrameBytes& request(std::size_t index) const { return requests_[index]; }
    // The 85 bytes at reply position `index`, once all of them have arrived.
    std::optional<FrameBytes> replyAt(std::size_t index) const;
    TimePoint replyArrival(std::size_t index) const { return replyArrivals_[index]; }
    // The reply at `index` came whole while its request waited, echoes it, and the framing held
    // up to its last byte: the only replies a link may hand to a caller.
    bool mayHandOut(std::size_t index) const;

    bool framingLost() const { return framingLost_; }
    bool isClosedByUnit() const { return closedByUnit_; }
    // Requests have waited `silenceLimit` or longer without a byte arriving.
    bool silentTooLong(TimePoint now, std::chrono::milliseconds silenceLimit) const;
    // A reconnection whose version request has had no reply it may hand out within `replyBound`.
    bool versionUnanswered(TimePoint now, std::chrono::milliseconds replyBound) const;
    // Whether the console may have given this connection up by `now`: framing lost, closed by
    // the unit or by the console, silent too long, or a reconnection whose version went
    // unanswered.
    bool mayBeGivenUp(TimePoint now, std::chrono::milliseconds silenceLimit,
                      std::chrono::milliseconds replyBound) const;

    // What the unit still has to send, the last reply it built and how many requests it answered.
    std::vector<std::uint8_t> outbox;
    FrameBytes lastReply{};
    std::size_t answeredByUnit = 0;

private:
    // Requests written whose replies have not all arrived.
    std::size_t unanswered() const;
    void judgeNewReplies(std::size_t wholeBefore, TimePoint now);
    void loseFraming(std::size_t claimableBytes);

    const int unit_;
    const int handle_;
    const bool answersAtOnce_;
    std::vector<FrameBytes> requests_;
    std::vector<std::uint8_t> stream_;
    std::vector<TimePoint> replyArrivals_;
    // Bytes of the stream whose replies may still be handed out.
    std::size_t claimable_ = std::numeric_limits<std::size_t>::max();
    bool framingLost_ = false;
    bool closedByUnit_ = false;
    bool letGoByConsole_ = false;
    bool openedByOperator_ = false;
    TimePoint firstRequestAt_{};
    // Since when requests have waited without a byte arriving.
    TimePoint silentSince_{};
};

}  // namespace orvanta::fuzz

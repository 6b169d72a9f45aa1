#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/completion.h"
#include "base/scheduler.h"
#include "protocol/command_frame.h"
#include "protocol/protocol.h"
#include "unitlink/unit_network.h"

namespace orvanta {

// How long a caller waits for a unit's reply before it is told the exchange failed.
inline constexpr std::chrono::milliseconds kReplyTimeout{1000};
// How long a link may stay silent while requests wait before the console gives it up.
inline constexpr std::chrono::milliseconds kSilenceLimit{5000};

// What became of one request on a link.
struct LinkReply {
    enum class Outcome {
        Answered,  // `bytes` hold the unit's reply
        TimedOut,  // the reply bound passed; the request keeps its place and a late reply is
                   // dropped
        Broken,    // the link is down, went down, or was never up
    };
    Outcome outcome = Outcome::Broken;
    FrameBytes bytes{};
};

// How long a caller waits for the reply to a request.
enum class ReplyWait {
    Bounded,        // the reply bound (kReplyTimeout); then the caller is told TimedOut
    WhileLinkLives  // until the reply comes or the link goes: the acknowledgement of a Stop
};

// Why the console gave a link up.
enum class LinkLoss {
    ClosedByUnit,  // the unit closed the connection or it was reset
    FramingLost,   // bytes that do not answer the request they would belong to
    Silent,        // no byte for the silence limit while requests waited
};

// One unit's connection and the requests on it. Every request is written at once, behind those
// still waiting, and the unit answers them in order: each reply belongs to the oldest request
// still waiting. A Stop therefore goes out the moment it is sent, even while a slow unit has not
// yet answered what came before, and its reply is paired in its turn.
class UnitLink {
public:
    explicit UnitLink(Scheduler& scheduler);
    UnitLink(const UnitLink&) = delete;
    UnitLink& operator=(const UnitLink&) = delete;
    ~UnitLink();

    // The link is up on `socket`, connected; `hostLabel` names the unit's host in boxes.
    void attach(std::unique_ptr<UnitSocket> socket, std::string hostLabel);
    // Takes the link down on purpose: every waiting request fails; nobody is told of a loss.
    void close();
    bool isUp() const { return socket_ != nullptr; }
    // The socket number for the trace, or -1 when the link is down.
    int socketHandle() const;
    const std::string& hostLabel() const { return hostLabel_; }

    // Writes `request` now and returns the reply to come; on a link that is down the outcome is
    // Broken at once. A loss the write itself reveals is told (onLost, the waiting requests
    // failed) from the event loop, never from inside send().
    Completion<LinkReply> send(const FrameBytes& request, protocol::CommandCode command,
                               ReplyWait wait = ReplyWait::Bounded);
    std::size_t waitingRequests() const { return waiting_.size(); }
    // Which request was written last, and which order (a request that tells the unit to do
    // something, command::IsOrder): each request written is numbered on from 1, 0 before the
    // first. Whoever wrote request N knows whether the unit was told anything after it.
    std::uint64_t lastRequestWritten() const { return nextRequestId_ - 1; }
    std::uint64_t lastOrderWritten() const { return lastOrderWritten_; }

    // Told when the console gives the link up (the link is then down).
    std::function<void(LinkLoss loss)> onLost;
    // Told of a reply that came after its request's bound: its caller was told TimedOut and
    // never sees it.
    std::function<void(const FrameBytes& reply)> onLateReply;

    // Round trips of the recent replies, and the replies that missed their bound since the link
    // came up: how healthy the link is.
    std::chrono::milliseconds medianRoundTrip() const;
    int lateReplies() const { return lateReplies_; }

    std::chrono::milliseconds replyTimeout = kReplyTimeout;
    std::chrono::milliseconds silenceLimit = kSilenceLimit;

private:
    struct Waiting {
        std::uint64_t id;
        protocol::CommandCode command;
        Completion<LinkReply>::Resolver resolver;
        Scheduler::Clock::time_point sentAt;
        TimerHandle bound;
        // The bound passed: the caller has been told, and the reply is the late one.
        bool late = false;
    };

    void received(std::span<const std::uint8_t> bytes);
    void takeBytes();
    bool takeOneReply();
    void closedByUnit();
    void giveUp(LinkLoss loss);
    void tellLoss(LinkLoss loss);
    void failEveryWaiting();
    void retireSocket();
    void replyBoundPassed(std::uint64_t id);
    void countSilenceFromNow();
    void silenceWatchFired();
    void noteRoundTrip(std::chrono::milliseconds roundTrip);

    Scheduler& scheduler_;
    std::unique_ptr<UnitSocket> socket_;
    // A socket given up while one of its own handlers may run is destroyed as soon as the
    // event loop is back, not under that handler: until then the unit keeps the connection,
    // and a unit that takes one console at a time would refuse the next one.
    std::unique_ptr<UnitSocket> retired_;
    TimerHandle retiredRelease_;
    // Handlers of sockets before the current one are ignored.
    std::uint64_t socketGeneration_ = 0;
    std::string hostLabel_;

    std::deque<Waiting> waiting_;
    std::uint64_t nextRequestId_ = 1;
    std::uint64_t lastOrderWritten_ = 0;
    // Bytes received and not yet taken apart into replies; a reply may arrive in pieces.
    std::vector<std::uint8_t> inbox_;
    bool takingBytes_ = false;
    // A write is under way: a loss found meanwhile is told once the event loop is back.
    bool writing_ = false;
    TimerHandle lossNotice_;
    TimerHandle silence_;
    Scheduler::Clock::time_point silenceEnds_;

    std::deque<std::chrono::milliseconds> roundTrips_;
    int lateReplies_ = 0;
};

}  // namespace orvanta

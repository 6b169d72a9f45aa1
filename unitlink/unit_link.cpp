#include "unitlink/unit_link.h"

#include <algorithm>
#include <utility>

#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

// How many recent round trips the health figure is taken from.
constexpr std::size_t kRoundTripsKept = 20;

protocol::CommandCode CommandOf(const FrameBytes& reply) {
    const CommandFrame frame = DecodeFrame(reply);
    return {frame.major, frame.minor};
}

}  // namespace

UnitLink::UnitLink(Scheduler& scheduler) : scheduler_(scheduler) {}

UnitLink::~UnitLink() {
    close();
}

void UnitLink::attach(std::unique_ptr<UnitSocket> socket, std::string hostLabel) {
    close();
    socket_ = std::move(socket);
    hostLabel_ = std::move(hostLabel);
    roundTrips_.clear();
    lateReplies_ = 0;
    const std::uint64_t generation = ++socketGeneration_;
    socket_->onReceived = [this, generation](std::span<const std::uint8_t> bytes) {
        if (generation == socketGeneration_) {
            received(bytes);
        }
    };
    socket_->onClosed = [this, generation](std::uint32_t) {
        if (generation == socketGeneration_) {
            closedByUnit();
        }
    };
}

void UnitLink::close() {
    lossNotice_.cancel();
    retireSocket();
    failEveryWaiting();
}

int UnitLink::socketHandle() const {
    return socket_ ? socket_->handle() : -1;
}

Completion<LinkReply> UnitLink::send(const FrameBytes& request, protocol::CommandCode command,
                                     ReplyWait wait) {
    Completion<LinkReply> reply;
    if (!socket_) {
        reply.resolver()(LinkReply{});
        return reply;
    }
    const std::uint64_t id = nextRequestId_++;
    if (command::IsOrder(command)) {
        lastOrderWritten_ = id;
    }
    const bool firstWaiting = waiting_.empty();
    TimerHandle bound;
    if (wait == ReplyWait::Bounded) {
        bound = scheduler_.callAfter(replyTimeout, [this, id] { replyBoundPassed(id); });
    }
    // Waiting before the write: a reply may come back while the write is still under way.
    waiting_.push_back(
        Waiting{id, command, reply.resolver(), scheduler_.now(), std::move(bound), false});
    if (firstWaiting) {
        countSilenceFromNow();
    }
    writing_ = true;
    socket_->write(request);
    writing_ = false;
    return reply;
}

void UnitLink::replyBoundPassed(std::uint64_t id) {
    const auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                                      [id](const Waiting& entry) { return entry.id == id; });
    if (waiting == waiting_.end()) {
        return;
    }
    ++lateReplies_;
    // The request keeps its place: its late reply is still paired with it, and told apart.
    waiting->late = true;
    const Completion<LinkReply>::Resolver resolver = waiting->resolver;
    resolver(LinkReply{LinkReply::Outcome::TimedOut, {}});
}

void UnitLink::received(std::span<const std::uint8_t> bytes) {
    inbox_.insert(inbox_.end(), bytes.begin(), bytes.end());
    // Bytes beyond the replies of the requests waiting now were sent before anybody asked for
    // them. Judged before any reply is handed out: a caller given its reply may write the next
    // request at once, and those bytes must never become that request's reply.
    if (inbox_.size() > kFrameSize * waiting_.size()) {
        giveUp(LinkLoss::FramingLost);
        return;
    }
    if (!waiting_.empty()) {
        countSilenceFromNow();
    }
    // A reply handed out below may lead to more requests on this link, and a peer may answer
    // them at once, from inside that write: those bytes queue behind the ones being taken here.
    if (!takingBytes_) {
        takeBytes();
    }
}

void UnitLink::takeBytes() {
    takingBytes_ = true;
    // A link closed meanwhile has dropped its inbox; one attached anew has only its own bytes.
    while (isUp() && takeOneReply()) {
    }
    takingBytes_ = false;
}

// Takes the oldest waiting request's reply from the inbox when it is whole; false when there is
// nothing more to take. The inbox never holds more than the replies of the waiting requests.
bool UnitLink::takeOneReply() {
    if (inbox_.size() < kFrameSize) {
        return false;
    }
    FrameBytes reply{};
    std::copy_n(inbox_.begin(), kFrameSize, reply.begin());
    inbox_.erase(inbox_.begin(), inbox_.begin() + kFrameSize);
    if (!(CommandOf(reply) == waiting_.front().command)) {
        giveUp(LinkLoss::FramingLost);
        return false;
    }
    Waiting answered = std::move(waiting_.front());
    waiting_.pop_front();
    noteRoundTrip(
        std::chrono::duration_cast<std::chrono::milliseconds>(scheduler_.now() - answered.sentAt));
    if (!answered.late) {
        answered.resolver(LinkReply{LinkReply::Outcome::Answered, reply});
    } else if (onLateReply) {
        onLateReply(reply);
    }
    return true;
}

void UnitLink::closedByUnit() {
    giveUp(LinkLoss::ClosedByUnit);
}

// The socket goes at once, so nothing more is written to it. Inside a write, the callers of the
// waiting requests and onLost are told once the event loop is back: whoever is writing must not
// find its own operation ended, or the link attached anew, under its feet.
void UnitLink::giveUp(LinkLoss loss) {
    retireSocket();
    silence_.cancel();
    if (writing_) {
        lossNotice_ =
            scheduler_.callAfter(std::chrono::milliseconds(0), [this, loss] { tellLoss(loss); });
        return;
    }
    tellLoss(loss);
}

// The owner hears of the loss before the callers of the waiting requests do: what they go on
// to show (a reconnection's next pause, say) comes after the loss itself.
void UnitLink::tellLoss(LinkLoss loss) {
    if (onLost) {
        onLost(loss);
    }
    failEveryWaiting();
}

void UnitLink::failEveryWaiting() {
    silence_.cancel();
    inbox_.clear();
    // Taken out first: a failed request's caller may send again at once (and fail at once).
    std::deque<Waiting> failed = std::exchange(waiting_, {});
    for (Waiting& entry : failed) {
        entry.bound.cancel();
        entry.resolver(LinkReply{});
    }
}

void UnitLink::retireSocket() {
    if (socket_) {
        ++socketGeneration_;
        retired_ = std::move(socket_);
        retiredRelease_ =
            scheduler_.callAfter(std::chrono::milliseconds(0), [this] { retired_.reset(); });
    }
}

// The silence limit runs while requests wait, counted from the last byte received or, when
// nothing came since, from the first request that still waits. Its timer is not moved at every
// byte: set once, it looks when it fires whether the silence has lasted, and when not it is set
// again for the rest. With no request waiting it simply ends.
void UnitLink::countSilenceFromNow() {
    silenceEnds_ = scheduler_.now() + silenceLimit;
    if (!silence_.armed()) {
        silence_ = scheduler_.callAfter(silenceLimit, [this] { silenceWatchFired(); });
    }
}

void UnitLink::silenceWatchFired() {
    const Scheduler::Clock::time_point now = scheduler_.now();
    if (waiting_.empty()) {
        silence_ = TimerHandle();
    } else if (now < silenceEnds_) {
        silence_ =
            scheduler_.callAfter(std::chrono::ceil<std::chrono::milliseconds>(silenceEnds_ - now),
                                 [this] { silenceWatchFired(); });
    } else {
        giveUp(LinkLoss::Silent);
    }
}

void UnitLink::noteRoundTrip(std::chrono::milliseconds roundTrip) {
    roundTrips_.push_back(roundTrip);
    if (roundTrips_.size() > kRoundTripsKept) {
        roundTrips_.pop_front();
    }
}

std::chrono::milliseconds UnitLink::medianRoundTrip() const {
    if (roundTrips_.empty()) {
        return std::chrono::milliseconds{0};
    }
    std::vector<std::chrono::milliseconds> sorted(roundTrips_.begin(), roundTrips_.end());
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    return *middle;
}

}  // namespace orvanta

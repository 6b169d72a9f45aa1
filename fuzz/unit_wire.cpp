/*
 * Keeps a ledger of one connection: requestWritten appends requests, bytesArrived appends reply
 * bytes, and each reply is judged once, when its last byte comes. A broken rule calls loseFraming,
 * which lowers claimable_, the byte count up to which replies still count. mayHandOut and
 * mayBeGivenUp then answer from that ledger.
 */
#include "fuzz/unit_wire.h"

#include <algorithm>

namespace orvanta::fuzz {

namespace {

// Compares the bytes from kMajor up to, but not including, kCount.
bool EchoesRequest(const FrameBytes& reply, const FrameBytes& request) {
    const auto first = static_cast<std::ptrdiff_t>(frame_offset::kMajor);
    const auto end = static_cast<std::ptrdiff_t>(frame_offset::kCount);
    return std::equal(reply.begin() + first, reply.begin() + end, request.begin() + first);
}

}  // namespace

void UnitWire::requestWritten(const FrameBytes& request, TimePoint now) {
    // A request that joins others already waiting must not restart the silence clock.
    if (unanswered() == 0) {
        silentSince_ = now;
    }
    if (requests_.empty()) {
        firstRequestAt_ = now;
    }
    requests_.push_back(request);
}

void UnitWire::bytesArrived(std::span<const std::uint8_t> bytes, bool linkOnWire, TimePoint now) {
    if (!linkOnWire) {
        // Freezes the claim at the bytes held before this chunk: with 100 bytes, reply 0 (ends at
        // 85) stays claimable and reply 1 (ends at 170) never will be.
        claimable_ = std::min(claimable_, stream_.size());
    } else if (unanswered() > 0) {
        silentSince_ = now;
    }
    const std::size_t wholeBefore = wholeReplies();
    stream_.insert(stream_.end(), bytes.begin(), bytes.end());
    // One request and 86 bytes lose the framing, yet reply 0 stays claimable because the cut falls
    // at 85.
    if (linkOnWire && stream_.size() > kFrameSize * requests_.size()) {
        loseFraming(kFrameSize * requests_.size());
    }
    judgeNewReplies(wholeBefore, now);
}

std::optional<FrameBytes> UnitWire::replyAt(std::size_t index) const {
    if (index >= wholeReplies()) {
        return std::nullopt;
    }
    FrameBytes reply{};
    std::copy_n(stream_.begin() + static_cast<std::ptrdiff_t>(index * kFrameSize), kFrameSize,
                reply.begin());
    return reply;
}

bool UnitWire::mayHandOut(std::size_t index) const {
    // The two index checks come first because the echo check dereferences replyAt and indexes
    // requests_.
    return index < wholeReplies() && index < requests_.size() &&
           kFrameSize * (index + 1) <= claimable_ &&
           EchoesRequest(*replyAt(index), requests_[index]);
}

bool UnitWire::silentTooLong(TimePoint now, std::chrono::milliseconds silenceLimit) const {
    return unanswered() > 0 && now - silentSince_ >= silenceLimit;
}

bool UnitWire::versionUnanswered(TimePoint now, std::chrono::milliseconds replyBound) const {
    if (openedByOperator_ || requests_.empty() || now - firstRequestAt_ < replyBound) {
        return false;
    }
    const CommandFrame first = DecodeFrame(requests_.front());
    // mayHandOut(0) also guarantees that replyArrivals_[0] exists. A reply exactly at the bound is
    // late.
    const bool answeredInTime = mayHandOut(0) && replyArrivals_[0] < firstRequestAt_ + replyBound;
    return first.major == 0 && first.minor == 0 && !answeredInTime;
}

bool UnitWire::mayBeGivenUp(TimePoint now, std::chrono::milliseconds silenceLimit,
                            std::chrono::milliseconds replyBound) const {
    return framingLost_ || closedByUnit_ || letGoByConsole_ || silentTooLong(now, silenceLimit) ||
           versionUnanswered(now, replyBound);
}

std::size_t UnitWire::unanswered() const {
    // The min keeps the unsigned subtraction from wrapping when surplus replies arrive.
    return requests_.size() - std::min(wholeReplies(), requests_.size());
}

void UnitWire::judgeNewReplies(std::size_t wholeBefore, TimePoint now) {
    for (std::size_t index = wholeBefore; index < wholeReplies(); ++index) {
        replyArrivals_.push_back(now);
        if (index < requests_.size() && !EchoesRequest(*replyAt(index), requests_[index])) {
            // A wrong echo at index 2 cuts the claim to 170 bytes, so replies 0 and 1 survive.
            loseFraming(kFrameSize * index);
        }
    }
}

void UnitWire::loseFraming(std::size_t claimableBytes) {
    framingLost_ = true;
    claimable_ = std::min(claimable_, claimableBytes);
}

}  // namespace orvanta::fuzz

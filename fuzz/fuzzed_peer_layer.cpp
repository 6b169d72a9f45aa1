/*
 * Plays the network behind a blocking socket interface, drawing what each receive yields from the
 * fuzz input. A handle moves through the open, shut and closed-by-peer sets, and those sets decide
 * whether input is consumed at all. Handles count up from 3 without reuse, so an old entry in a
 * set cannot apply to a newer socket.
 */
#include "fuzz/fuzzed_peer_layer.h"

#include <algorithm>

#include "fuzz/fuzz_require.h"
#include "protocol/command_frame.h"

namespace orvanta::fuzz {

SocketHandle FuzzedPeerLayer::createTcpSocket() {
    open_.insert(nextSocket_);
    return nextSocket_++;
}

bool FuzzedPeerLayer::connect(SocketHandle socket, std::uint32_t, std::uint16_t,
                              std::chrono::milliseconds) {
    return open_.contains(socket);
}

bool FuzzedPeerLayer::send(SocketHandle socket, std::span<const std::uint8_t> bytes) {
    // Recorded before the liveness test, so failed sends appear in sends() too.
    sends_.push_back({socket, {bytes.begin(), bytes.end()}});
    if (!isLive(socket) || closedByPeer_.contains(socket)) {
        lastError_ = wsa_error::kConnectionReset;
        return false;
    }
    return true;
}

int FuzzedPeerLayer::receive(SocketHandle socket, std::span<std::uint8_t> bytes,
                             std::chrono::milliseconds timeout) {
    Require(!bytes.empty() && bytes.size() <= kFrameSize, "a receive asks for 1..85 bytes");
    Require(timeout.count() > 0 && timeout <= longestWait_, "a receive waits within the bound");
    const int result = answer(socket, bytes);
    // A failed receive returns -1, which must become 0 here or the recorded range would end before
    // it begins.
    const std::size_t delivered = result > 0 ? static_cast<std::size_t>(result) : 0;
    receives_.push_back({socket, result, {bytes.begin(), bytes.begin() + delivered}});
    return result;
}

void FuzzedPeerLayer::shutdown(SocketHandle socket) {
    Require(open_.contains(socket), "only an open socket is shut down");
    shut_.insert(socket);
}

void FuzzedPeerLayer::close(SocketHandle socket) {
    Require(open_.erase(socket) == 1, "a socket is closed once");
}

bool FuzzedPeerLayer::isLive(SocketHandle socket) const {
    return open_.contains(socket) && !shut_.contains(socket);
}

// A shut socket reads as ended without consuming input: whatever the unit still sends can
// never reach the console.
int FuzzedPeerLayer::answer(SocketHandle socket, std::span<std::uint8_t> bytes) {
    if (!open_.contains(socket)) {
        lastError_ = wsa_error::kNotSocket;
        return -1;
    }
    if (shut_.contains(socket) || closedByPeer_.contains(socket)) {
        return 0;
    }
    const std::uint8_t cut = input_.byte();
    if (cut == kCloseCut) {
        closedByPeer_.insert(socket);
        return 0;
    }
    // With room for 4 bytes, a cut of 5 asks for 1 + 5 % 4 = 2. An expired wait and a dry input
    // both leave the piece empty and are reported as a timeout, because returning 0 would mean the
    // connection had ended.
    const auto piece =
        cut == kExpireCut ? std::span<const std::uint8_t>() : input_.take(1 + cut % bytes.size());
    if (piece.empty()) {
        lastError_ = wsa_error::kTimedOut;
        return -1;
    }
    std::copy(piece.begin(), piece.end(), bytes.begin());
    return static_cast<int>(piece.size());
}

}  // namespace orvanta::fuzz

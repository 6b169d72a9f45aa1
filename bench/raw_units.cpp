/*
 * Holds one blocking socket per unit and drives them all from the calling thread. The constructor
 * tries every connection and leaves -1 for one that failed or was given port 0, which connected()
 * then reports. Each request sent has to be matched by one reply read, or the leftover reply would
 * be taken for the answer to a later request.
 */
#include "bench/raw_units.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "bench/raw_frame_io.h"

namespace orvanta::bench {

namespace {

// Bounds a pass whose peer has stopped answering; no pass comes near it.
constexpr int kPollBoundMs = 5000;

}  // namespace

RawUnits::RawUnits(const Ports& ports) {
    for (std::size_t unit = 0; unit < sockets_.size(); ++unit) {
        sockets_[unit] = ports[unit] != 0 ? ConnectToLoopback(ports[unit]) : -1;
    }
}

RawUnits::~RawUnits() {
    for (const int socket : sockets_) {
        if (socket >= 0) {
            ::close(socket);
        }
    }
}

bool RawUnits::connected() const {
    return std::none_of(sockets_.begin(), sockets_.end(), [](int socket) { return socket < 0; });
}

bool RawUnits::sendToEach(const FrameBytes& frame) const {
    // Stops at the first failure, so the units after it are not sent the frame.
    return std::all_of(sockets_.begin(), sockets_.end(),
                       [&](int socket) { return SendFrame(socket, frame); });
}

bool RawUnits::receiveFromEach() const {
    FrameBytes reply{};
    return std::all_of(sockets_.begin(), sockets_.end(),
                       [&](int socket) { return ReceiveFrame(socket, reply); });
}

bool RawUnits::pollPass() const {
    const FrameBytes getStatus = ActionRequest(protocol::command_code::kGetStatus);
    const FrameBytes getFrame = QueryRequest(protocol::command_code::kGetFrame);
    if (!sendToEach(getStatus)) {
        return false;
    }
    std::array<pollfd, protocol::kUnitCount> watched{};
    for (std::size_t unit = 0; unit < sockets_.size(); ++unit) {
        watched[unit] = {sockets_[unit], POLLIN, 0};
    }
    std::array<int, protocol::kUnitCount> replies{};
    FrameBytes reply{};
    // Each unit owes two replies, so ten units start the count at 20.
    for (int waiting = 2 * protocol::kUnitCount; waiting > 0;) {
        if (::poll(watched.data(), watched.size(), kPollBoundMs) <= 0) {
            return false;
        }
        for (std::size_t unit = 0; unit < watched.size(); ++unit) {
            if ((watched[unit].revents & POLLIN) == 0) {
                continue;
            }
            if (!ReceiveFrame(sockets_[unit], reply)) {
                return false;
            }
            --waiting;
            // A unit's first reply is taken as its status and prompts GetFrame; its second only
            // counts down.
            if (++replies[unit] == 1 && !SendFrame(sockets_[unit], getFrame)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace orvanta::bench

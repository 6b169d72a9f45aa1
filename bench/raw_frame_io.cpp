#include "bench/raw_frame_io.h"

#include <sys/socket.h>

namespace orvanta::bench {

bool ReceiveFrame(int socket, FrameBytes& bytes) {
    std::size_t received = 0;
    while (received < bytes.size()) {
        const ssize_t got = ::recv(socket, bytes.data() + received, bytes.size() - received, 0);
        if (got <= 0) {
            return false;
        }
        received += static_cast<std::size_t>(got);
    }
    return true;
}

bool SendFrame(int socket, const FrameBytes& bytes) {
    return ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

bool RawRoundTrip(int socket, const FrameBytes& request, FrameBytes& reply) {
    return SendFrame(socket, request) && ReceiveFrame(socket, reply);
}

FrameBytes QueryRequest(std::uint16_t major, std::uint16_t minor) {
    CommandFrame request;
    request.magic = kFrameMagic;
    request.major = major;
    request.minor = minor;
    request.count = 1;
    return EncodeFrame(request);
}

}  // namespace orvanta::bench

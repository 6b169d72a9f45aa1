#pragma once

#include <cstdint>

#include "protocol/command_frame.h"

// Frames over a socket with plain blocking calls and nothing else: the least a round trip can
// cost, the baseline the console's own exchange is held against.
namespace orvanta::bench {

// Reads until all 85 bytes have arrived; false when the connection ends or fails first.
bool ReceiveFrame(int socket, FrameBytes& bytes);
bool SendFrame(int socket, const FrameBytes& bytes);
bool RawRoundTrip(int socket, const FrameBytes& request, FrameBytes& reply);

// A query as the console sends it (count 1, flag 0, no values), e.g. GetStatus (3,1).
FrameBytes QueryRequest(std::uint16_t major, std::uint16_t minor);

}  // namespace orvanta::bench

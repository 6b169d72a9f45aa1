#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "protocol/command_frame.h"
#include "protocol/protocol.h"

// Frames over a socket with plain blocking calls and nothing else: the least a round trip can
// cost, the baseline the console's own exchange is held against.
namespace orvanta::bench {

// A blocking TCP socket connected to a peer on this machine's `port`, with Nagle's delay off as
// the console has it; -1 when the connection failed.
int ConnectToLoopback(std::uint16_t port);

// A socket listening on a free loopback port, which goes to `port`; -1 when it could not listen.
int ListenOnLoopback(std::uint16_t& port);

// Ends a peer serving on `thread`: wakes it where it waits on its listening socket or its
// connection, joins it, then closes both.
void EndServingPeer(int listener, const std::atomic<int>& connection, std::thread& thread);

// Reads until all 85 bytes have arrived; false when the connection ends or fails first.
bool ReceiveFrame(int socket, FrameBytes& bytes);
bool SendFrame(int socket, const FrameBytes& bytes);
bool RawRoundTrip(int socket, const FrameBytes& request, FrameBytes& reply);

// A request as the console sends a query (count 1, the query flag, no values), e.g. GetFrame.
FrameBytes QueryRequest(protocol::CommandCode command);
// A request as the console sends an action (count 0, the action flag), e.g. GetStatus or Stop.
FrameBytes ActionRequest(protocol::CommandCode command);

// A peer's answer that costs nothing to make: the request itself, counting at least one value as
// a unit's reply to an action does too. The console accepts it (magic, a count, error 0). A
// version request is told the least version the console takes without a word.
FrameBytes EchoReply(const FrameBytes& request);

}  // namespace orvanta::bench

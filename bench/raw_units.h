#pragma once

#include <array>
#include <cstdint>

#include "protocol/command_frame.h"
#include "protocol/protocol.h"

namespace orvanta::bench {

// Ten plain blocking connections of a client that does nothing but send and receive frames: the
// least the console's work on ten units can cost.
class RawUnits {
public:
    using Ports = std::array<std::uint16_t, protocol::kUnitCount>;

    // Connection i goes to ports[i] on this machine.
    explicit RawUnits(const Ports& ports);
    ~RawUnits();
    RawUnits(const RawUnits&) = delete;
    RawUnits& operator=(const RawUnits&) = delete;

    bool connected() const;
    bool sendToEach(const FrameBytes& frame) const;
    // One reply from each connection, in turn.
    bool receiveFromEach() const;
    // A status poll pass made raw: GetStatus to every unit at once, then GetFrame to each as its
    // status comes back, until every unit has answered both.
    bool pollPass() const;

private:
    std::array<int, protocol::kUnitCount> sockets_{};
};

}  // namespace orvanta::bench

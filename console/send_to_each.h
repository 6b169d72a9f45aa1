#pragma once

#include <cstdint>
#include <vector>

#include "base/task.h"
#include "protocol/protocol.h"
#include "unitlink/link_context.h"

namespace orvanta {

// The units whose connected flag is set now, in index order.
std::vector<int> ConnectedUnitList(const LinkContext& context);

// Writes one value-carrying command to each of `units` at once, then waits for the replies in
// unit order, so error boxes come in that order and a slow unit delays only its own reply.
Task<void> SendToEachAtOnce(LinkContext& context, std::vector<int> units,
                            protocol::CommandCode command, std::uint16_t param, float value);

}  // namespace orvanta

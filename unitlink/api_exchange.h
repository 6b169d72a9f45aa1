#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/completion.h"
#include "base/task.h"
#include "protocol/command_frame.h"
#include "unitlink/link_context.h"

namespace orvanta {

// A request written to its unit whose reply is still to come.
struct PendingExchange {
    std::uint16_t unit = 0;
    std::uint8_t flag = 0;
    std::uint16_t count = 0;
    // Filled from the reply when `flag` is 0; the caller keeps it alive until the exchange ends.
    std::span<float> values;
    // The socket the request went out on, for the trace of a failure.
    int socketHandle = -1;
    // Nothing when the unit index was refused before sending.
    std::optional<Completion<LinkReply>> reply;
    // False for an exchange whose caller tells the operator itself: an error reply is returned
    // without its box.
    bool reported = true;
};

// Fills the program-wide request frame and writes it to the unit's link at once: the first half
// of ApiExchange, for the stop that must reach every unit before anything is awaited.
PendingExchange SendRequest(LinkContext& context, std::uint16_t unit, std::uint16_t major,
                            std::uint16_t minor, std::uint16_t param, std::span<float> values,
                            std::uint16_t count, std::uint8_t flag);
// Waits for the reply and handles it: the second half of ApiExchange.
Task<CommandFrame> AwaitReply(LinkContext& context, PendingExchange pending);

// Sends one command to one unit and returns a copy of its reply. `values` (may be empty)
// supplies values 0..count-1 of the request; with `flag` 0 the reply's values 0..count-1 are
// copied back into it. An error reply is shown to the operator, and the box closed, before the
// exchange returns.
Task<CommandFrame> ApiExchange(LinkContext& context, std::uint16_t unit, std::uint16_t major,
                               std::uint16_t minor, std::uint16_t param, std::span<float> values,
                               std::uint16_t count, std::uint8_t flag);

// The message-box text for a unit error code (0 gives an empty text).
std::string UnitErrorText(std::uint16_t major, std::uint16_t minor, std::int16_t error);

// A reply that carries the magic and a non-zero count and reports no error: the only kind
// whose values and param mean anything.
bool IsSuccessfulReply(const CommandFrame& reply);

}  // namespace orvanta

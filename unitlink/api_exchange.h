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

// What became of a command sent to a unit.
struct UnitReply {
    enum class Outcome {
        Answered,    // `frame` is the unit's reply; its error code may refuse the command
        Late,        // no reply within the bound: the unit has the command, its reply is dropped
        LinkDown,    // the link was down or went down before the reply: the unit was not reached
        NoSuchUnit,  // the unit index is out of range: nothing was sent
    };

    Outcome outcome = Outcome::LinkDown;
    // The reply as it arrived; zero unless answered.
    CommandFrame frame{};

    bool answered() const { return outcome == Outcome::Answered; }
    // The unit has the command: it answered, even with a refusal or too late.
    bool reached() const { return outcome == Outcome::Answered || outcome == Outcome::Late; }
    // Answered, accepted (magic, a value count) and without an error: its values mean something.
    bool ok() const { return answered() && IsAcceptedReply(frame) && frame.error == 0; }
    // The code the operator is told: the unit's own, or the console's 13 (no reply, link down)
    // and 17 (no such unit).
    std::int16_t errorCode() const;
};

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
    // False for an exchange whose caller tells the operator itself (CommandUnits gathers the
    // refusals of a command into one box): an error reply is returned without its box.
    bool reported = true;
};

// Fills the program-wide request frame and writes it to the unit's link at once: the first half
// of ApiExchange, for commands written to several units before any reply is awaited.
PendingExchange SendRequest(LinkContext& context, std::uint16_t unit, std::uint16_t major,
                            std::uint16_t minor, std::uint16_t param, std::span<float> values,
                            std::uint16_t count, std::uint8_t flag,
                            ReplyWait wait = ReplyWait::Bounded);
// Waits for the reply and handles it: the second half of ApiExchange.
Task<UnitReply> AwaitReply(LinkContext& context, PendingExchange pending);

// Sends one command to one unit and returns what became of it. `values` (may be empty)
// supplies values 0..count-1 of the request; with `flag` 0 the reply's values 0..count-1 are
// copied back into it. An error reply raises its box as it arrives; the exchange returns at
// once, with the box still open.
Task<UnitReply> ApiExchange(LinkContext& context, std::uint16_t unit, std::uint16_t major,
                            std::uint16_t minor, std::uint16_t param, std::span<float> values,
                            std::uint16_t count, std::uint8_t flag);

// Tells the log, about `unit`, of a refusal that came after the reply bound: its caller was told
// only that no answer came in time. Other late replies tell nothing.
void TellLateReply(LinkContext& context, std::uint16_t unit, const FrameBytes& reply);

// The message-box text for a unit error code (0 gives an empty text).
std::string UnitErrorText(std::uint16_t major, std::uint16_t minor, std::int16_t error);
// What the error code says, without the command: "Illegal run state", "Error 9".
std::string UnitErrorName(std::int16_t error);

}  // namespace orvanta

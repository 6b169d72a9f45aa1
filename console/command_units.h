#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/task.h"
#include "console/console_context.h"
#include "console/unit_orders.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

// What became of one command sent to several units.
class UnitsAnswered {
public:
    struct Answer {
        int unit;
        UnitReply reply;
    };

    void add(int unit, UnitReply reply) { answers_.push_back({unit, reply}); }
    // A unit the command was meant for but not written to: a stop was pressed for it since
    // the operator's press.
    void holdBack(int unit) { heldBack_.push_back(unit); }

    const std::vector<Answer>& answers() const { return answers_; }
    bool anyWritten() const { return !answers_.empty(); }
    // The units that had the command: they answered, even with a refusal, or answered late.
    std::vector<int> reached() const;
    // The units that did not: link down, or held back.
    std::vector<int> notReached() const;
    // The units that had the command but gave no answer within the reply bound: whether they
    // took it is not known.
    std::vector<int> late() const;
    // The first unit, in index order, whose answer is no success, if any.
    std::optional<Answer> firstFailure() const;
    // The operation's own acknowledgement, followed by the units it did not reach and those that
    // did not answer in time, when there are any: "Forward Run sent to All - not reached:
    // Tarlo 3, 5; no answer in time: Tarlo 6".
    std::string acknowledgement(const std::string& text) const;

private:
    std::vector<Answer> answers_;
    std::vector<int> heldBack_;
};

// The one way an operation commands units: `request` is written to every unit of `units` the
// ticket still allows, all at once, before any reply is awaited, so every unit starts together
// and a slow unit holds back nobody. Each reply is judged as it comes: a refusal raises the
// command's box then (one per error code, naming every unit that refused with it; none for a
// press from a remote surface), and a refusal of a command to the take (OrderTicket::Scope::Take)
// written to other units too stops the take at once through the stop path, unless HalfTakes is
// set. Nothing waits for a box. The result is complete once every unit has answered, failed or
// missed its bound.
// Queries go through here too; only orders (command::IsOrder) are held back by the ticket.
Task<UnitsAnswered> CommandUnits(ConsoleContext& context, const OrderTicket& ticket,
                                 std::vector<int> units, command::Request request);
// The same with a request of each unit's own (the follow pass sends each its own speed); every
// request must be of one command.
using RequestFor = std::function<command::Request(int unit)>;
Task<UnitsAnswered> CommandUnits(ConsoleContext& context, OrderTicket ticket,
                                 std::vector<int> units, RequestFor requestFor);
// A box about what the press began, in `group` (see BoxMessage::group); for a press from a remote
// surface a line of the log instead.
void ShowPressBox(ConsoleContext& context, const OrderTicket& ticket, BoxMessage box,
                  std::string group);

// The same for one unit.
Task<UnitReply> CommandUnit(ConsoleContext& context, const OrderTicket& ticket, int unit,
                            command::Request request);

}  // namespace orvanta

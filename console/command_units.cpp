#include "console/command_units.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "base/text_helpers.h"
#include "console/stop_path.h"

namespace orvanta {

std::vector<int> UnitsAnswered::reached() const {
    std::vector<int> units;
    for (const Answer& answer : answers_) {
        if (answer.reply.reached()) {
            units.push_back(answer.unit);
        }
    }
    return units;
}

std::vector<int> UnitsAnswered::notReached() const {
    // Held-back units come first and unreached ones are appended, so the sort restores index
    // order: 4 held back and 1 unreached give 1, 4.
    std::vector<int> units = heldBack_;
    for (const Answer& answer : answers_) {
        if (!answer.reply.reached()) {
            units.push_back(answer.unit);
        }
    }
    std::sort(units.begin(), units.end());
    return units;
}

std::vector<int> UnitsAnswered::late() const {
    std::vector<int> units;
    for (const Answer& answer : answers_) {
        if (answer.reply.outcome == UnitReply::Outcome::Late) {
            units.push_back(answer.unit);
        }
    }
    std::sort(units.begin(), units.end());
    return units;
}

std::optional<UnitsAnswered::Answer> UnitsAnswered::firstFailure() const {
    for (const Answer& answer : answers_) {
        if (answer.reply.errorCode() != 0) {
            return answer;
        }
    }
    return std::nullopt;
}

std::string UnitsAnswered::acknowledgement(const std::string& text) const {
    std::string missing;
    const auto name = [&missing](const char* what, const std::vector<int>& units) {
        if (!units.empty()) {
            missing += (missing.empty() ? "" : "; ") + std::string(what) + UnitListText(units);
        }
    };
    name("not reached: ", notReached());
    name("no answer in time: ", late());
    if (missing.empty()) {
        return text;
    }
    std::string said = text;
    if (!said.ends_with(' ')) {
        said += ' ';
    }
    return said + "- " + missing;
}

namespace {

bool IsRefusal(const UnitReply& reply) {
    return reply.answered() && IsAcceptedReply(reply.frame) && reply.frame.error != 0;
}

// The refusals of one command, taken as each reply comes. They are gathered into one box per
// error code, titled with the command and every unit that refused with that code, each refusal
// replacing the box with one naming one unit more; a command from a remote surface raises no box,
// its refusals are lines of the log. A refusal of a command to the take stops the take at once,
// unless HalfTakes lets the others carry on.
class CommandRefusals {
public:
    CommandRefusals(ConsoleContext& context, const OrderTicket& ticket,
                    const command::Request& request)
        : context_(context),
          command_(ticket.command().empty() ? std::string(protocol::CommandName(request.code))
                                            : ticket.command()),
          boxes_(!ticket.fromRemote()),
          ofTake_(ticket.commandsTake()) {}
    CommandRefusals(const CommandRefusals&) = delete;
    CommandRefusals& operator=(const CommandRefusals&) = delete;

    // The command went to `units` before any reply was awaited.
    void written(std::vector<int> units) { written_ = std::move(units); }

    void heard(int unit, const UnitReply& reply) {
        if (!IsRefusal(reply)) {
            return;
        }
        tell(unit, reply.frame);
        stopTake(unit, reply.frame.error);
    }

private:
    void tell(int unit, const CommandFrame& refusal) {
        const std::string text = UnitErrorText(refusal.major, refusal.minor, refusal.error);
        if (!boxes_) {
            context_.log.add(text, unit);
            return;
        }
        std::vector<int>& units = refusedWith_[refusal.error];
        units.insert(std::upper_bound(units.begin(), units.end(), unit), unit);
        BoxMessage box(text, BoxMessage::Kind::Warning, command_ + ": " + UnitListText(units),
                       unit);
        box.group = command_ + " " + std::to_string(refusal.error);
        ShowMessageBox(context_.reporter, box);
    }

    void stopTake(int unit, std::int16_t error) {
        if (!ofTake_ || context_.halfTakes || takeStopped_ || written_.size() < 2 ||
            context_.stopPath == nullptr) {
            return;
        }
        takeStopped_ = true;
        CommandOutcome stopped;
        stopped.command = command_;
        stopped.sent = true;
        stopped.stoppedTake = true;
        stopped.refusedBy = {unit};
        stopped.text = FormatBounded("%s stopped: %s refused - %s", command_.c_str(),
                                     UnitLabelText(context_.unitTable, unit).c_str(),
                                     UnitErrorName(error).c_str());
        const StopPath::Outcome stop =
            context_.stopPath->StopUnits(takeUnits(), stopped.text, unit);
        stopped.units = stop.sent;
        context_.outcomes.tell(stopped);
    }

    // The units the command went to, and any unit put in the take since: a switch thrown
    // meanwhile leaves none of them going.
    std::vector<int> takeUnits() const {
        std::vector<int> units = context_.unitTable.unitsInTake();
        for (int unit : written_) {
            if (std::find(units.begin(), units.end(), unit) == units.end()) {
                units.push_back(unit);
            }
        }
        std::sort(units.begin(), units.end());
        return units;
    }

    ConsoleContext& context_;
    const std::string command_;
    const bool boxes_;
    const bool ofTake_;
    std::vector<int> written_;
    bool takeStopped_ = false;
    std::map<std::int16_t, std::vector<int>> refusedWith_;
};

// Each reply is judged the moment it comes, whichever reply CommandUnits waits on.
Task<UnitReply> JudgedReply(ConsoleContext* context, CommandRefusals* refusals, int unit,
                            PendingExchange exchange) {
    UnitReply reply = co_await AwaitReply(*context, std::move(exchange));
    refusals->heard(unit, reply);
    co_return reply;
}

// Written first, then awaited: the tasks start at once, so each reply is judged (and its box
// raised) the moment it comes, whichever the loop below waits on.
struct WrittenRequests {
    // Runs parallel to `replies`: the same index means the same unit.
    std::vector<int> units;
    std::vector<Task<UnitReply>> replies;
};

WrittenRequests WriteToEach(ConsoleContext& context, CommandRefusals& refusals,
                            const std::vector<int>& units, const RequestFor& requestFor) {
    WrittenRequests written;
    std::vector<PendingExchange> pending;
    for (int unit : units) {
        const command::Request request = requestFor(unit);
        pending.push_back(command::Write(context, unit, request));
        pending.back().reported = false;
        written.units.push_back(unit);
        if (command::StartsMotion(request)) {
            context.orders.motionSent(unit, context.unitTable.units[unit]);
        } else if (request.code == protocol::command_code::kStop) {
            context.orders.stopSent(unit);
        }
    }
    refusals.written(units);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        written.replies.push_back(
            JudgedReply(&context, &refusals, written.units[i], std::move(pending[i])));
    }
    return written;
}

Task<UnitsAnswered> WriteAndGather(ConsoleContext* context, OrderTicket ticket,
                                   std::vector<int> units, RequestFor requestFor) {
    UnitsAnswered answered;
    if (units.empty()) {
        co_return answered;
    }
    // Before the replies, which it must outlive.
    CommandRefusals refusals(*context, ticket, requestFor(units.front()));
    std::vector<int> allowed = units;
    if (command::IsOrder(requestFor(units.front()).code)) {
        allowed = ticket.allowed(units);
        for (int unit : units) {
            if (!ticket.allows(unit)) {
                answered.holdBack(unit);
            }
        }
    }
    WrittenRequests written = WriteToEach(*context, refusals, allowed, requestFor);
    for (std::size_t i = 0; i < written.units.size(); ++i) {
        // Moved out: GCC 12 would copy an awaited element in place.
        UnitReply reply = co_await std::move(written.replies[i]);
        answered.add(written.units[i], reply);
    }
    co_return answered;
}

// The reply of the one unit commanded, or none when a stop held the command back.
Task<UnitReply> ReplyOfTheUnit(Task<UnitsAnswered> commanded) {
    const UnitsAnswered answered = co_await std::move(commanded);
    UnitReply reply;
    if (!answered.answers().empty()) {
        reply = answered.answers().front().reply;
    }
    co_return reply;
}

}  // namespace

Task<UnitsAnswered> CommandUnits(ConsoleContext& context, const OrderTicket& ticket,
                                 std::vector<int> units, command::Request request) {
    // The lambda holds its own copy of the request, and the ticket is copied into the other
    // overload's parameter, so the task does not depend on this call's arguments. The context is
    // still a reference and must outlive the task.
    return CommandUnits(context, ticket, std::move(units), [request](int) { return request; });
}

Task<UnitsAnswered> CommandUnits(ConsoleContext& context, OrderTicket ticket,
                                 std::vector<int> units, RequestFor requestFor) {
    return WriteAndGather(&context, std::move(ticket), std::move(units), std::move(requestFor));
}

void ShowPressBox(ConsoleContext& context, const OrderTicket& ticket, BoxMessage box,
                  std::string group) {
    if (ticket.fromRemote()) {
        context.log.add(box.text, box.unit);
        return;
    }
    box.group = std::move(group);
    ShowMessageBox(context.reporter, box);
}

Task<UnitReply> CommandUnit(ConsoleContext& context, const OrderTicket& ticket, int unit,
                            command::Request request) {
    std::vector<int> units(1, unit);
    return ReplyOfTheUnit(CommandUnits(context, ticket, std::move(units), request));
}

}  // namespace orvanta

#include "console/command_units.h"

#include <algorithm>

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

// Written first, then awaited: the tasks start at once, so each reply is judged (and its box
// raised) the moment it comes, whichever the loop below waits on.
struct WrittenRequests {
    std::vector<int> units;
    std::vector<Task<UnitReply>> replies;
};

WrittenRequests WriteToEach(ConsoleContext& context, const std::vector<int>& units,
                            const RequestFor& requestFor) {
    WrittenRequests written;
    std::vector<PendingExchange> pending;
    for (int unit : units) {
        const command::Request request = requestFor(unit);
        pending.push_back(command::Write(context, unit, request));
        written.units.push_back(unit);
        if (command::StartsMotion(request)) {
            context.orders.motionSent(unit, context.unitTable.units[unit]);
        } else if (request.code == protocol::command_code::kStop) {
            context.orders.stopSent(unit);
        }
    }
    for (PendingExchange& exchange : pending) {
        written.replies.push_back(AwaitReply(context, std::move(exchange)));
    }
    return written;
}

}  // namespace

Task<UnitsAnswered> CommandUnits(ConsoleContext& context, const OrderTicket& ticket,
                                 std::vector<int> units, command::Request request) {
    return CommandUnits(context, ticket, std::move(units), [request](int) { return request; });
}

Task<UnitsAnswered> CommandUnits(ConsoleContext& context, OrderTicket ticket,
                                 std::vector<int> units, RequestFor requestFor) {
    UnitsAnswered answered;
    std::vector<int> allowed = units;
    if (!units.empty() && command::IsOrder(requestFor(units.front()).code)) {
        allowed = ticket.allowed(units);
        for (int unit : units) {
            if (!ticket.allows(unit)) {
                answered.holdBack(unit);
            }
        }
    }
    WrittenRequests written = WriteToEach(context, allowed, requestFor);
    for (std::size_t i = 0; i < written.units.size(); ++i) {
        // Moved out: GCC 12 would copy an awaited element in place.
        UnitReply reply = co_await std::move(written.replies[i]);
        answered.add(written.units[i], std::move(reply));
    }
    co_return answered;
}

Task<UnitReply> CommandUnit(ConsoleContext& context, OrderTicket ticket, int unit,
                            command::Request request) {
    std::vector<int> units(1, unit);
    const UnitsAnswered answered =
        co_await CommandUnits(context, ticket, std::move(units), request);
    // Held back when nothing was written: a stop was pressed for the unit since.
    UnitReply reply;
    if (!answered.answers().empty()) {
        reply = answered.answers().front().reply;
    }
    co_return reply;
}

}  // namespace orvanta

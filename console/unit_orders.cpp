/*
 * Keeps, for each unit, a running count of stops pressed, the stop still owed and a mark of the
 * last motion sent. An OrderTicket copies the counts when an operation begins and compares them
 * later, so one new press bars that unit for it. The ticket points at the UnitOrders, which must
 * outlive it.
 */
#include "console/unit_orders.h"

#include <utility>

namespace orvanta {

void UnitOrders::stopPressed(int unit, const OwedStop& stop) {
    Account& account = accounts_[unit];
    ++account.stops;
    if (!account.owed) {
        account.owed = stop;
    }
}

bool UnitOrders::stopAcknowledged(int unit, std::uint64_t answering) {
    Account& account = accounts_[unit];
    // A press after the Stop was written keeps the debt: written at count 2 and answered at count
    // 3, it clears nothing.
    if (answering == account.stops) {
        account.owed.reset();
    }
    return !account.owed;
}

void UnitOrders::forget(int unit) {
    // The stop count stays, so a ticket that a press has barred remains barred.
    accounts_[unit].owed.reset();
    accounts_[unit].motionAfterPoll.reset();
}

std::vector<int> UnitOrders::addressed(const UnitTable& table) const {
    std::vector<int> units;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (table.isConnected(unit) || opening(unit)) {
            units.push_back(unit);
        }
    }
    return units;
}

void UnitOrders::motionSent(int unit, const UnitSlot& slot) {
    accounts_[unit].motionAfterPoll = slot.pollsStarted;
}

bool UnitOrders::motionUnsettled(int unit, const UnitSlot& slot) const {
    const std::optional<std::uint64_t>& after = accounts_[unit].motionAfterPoll;
    // If 7 polls had begun when motion was sent, an answer to poll 7 settles nothing, but one to
    // poll 8 does.
    return after && slot.lastPollAnswered <= *after;
}

OrderTicket::OrderTicket(const UnitOrders& orders, std::string command, Scope scope)
    : orders_(&orders),
      command_(std::move(command)),
      scope_(scope),
      fromRemote_(orders.remotePress) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        stopsSeen_.push_back(orders.stopsPressed(unit));
    }
}

bool OrderTicket::allows(int unit) const {
    return unit >= 0 && unit < kUnitCount &&
           orders_->stopsPressed(unit) == stopsSeen_[static_cast<std::size_t>(unit)];
}

std::vector<int> OrderTicket::allowed(const std::vector<int>& units) const {
    std::vector<int> still;
    for (int unit : units) {
        if (allows(unit)) {
            still.push_back(unit);
        }
    }
    return still;
}

}  // namespace orvanta

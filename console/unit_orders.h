#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "unitlink/unit_table.h"

namespace orvanta {

// What each unit has been told and what it is still owed: the one account that the stop path
// (stop_path.h), every operation that commands units (command_units.h) and the quit question
// read.
//
// - Stops. Every stop pressed for a unit counts: an operation begun before it sends the unit
//   nothing more (see OrderTicket), and the unit is owed a Stop until it answers one written
//   after the press, whatever happens to its link meanwhile.
// - Opening. A unit being opened counts as one a stop addresses.
// - Motion. A command that can set the unit moving leaves it "possibly moving" until a status
//   poll begun after the command has answered.
class UnitOrders {
public:
    struct OwedStop {
        std::chrono::system_clock::time_point pressedAt;
        // What was pressed ("Esc key", "Stop All", "Quit on signal 15").
        std::string pressed;
    };

    // A stop addressing `unit` was pressed. A stop already owed keeps its first press.
    void stopPressed(int unit, const OwedStop& stop);
    // How many stops have been pressed for the unit: a Stop written now answers all of them.
    std::uint64_t stopsPressed(int unit) const { return accounts_[unit].stops; }
    // The unit answered a Stop written when `stopsPressed` was `answering`; true when it owes
    // nothing any more (no stop was pressed for it since).
    bool stopAcknowledged(int unit, std::uint64_t answering);
    const std::optional<OwedStop>& owedStop(int unit) const { return accounts_[unit].owed; }
    // The operator took the unit out of the console: nothing is owed to it any more.
    void forget(int unit);

    void setOpening(int unit, bool opening) { accounts_[unit].opening = opening; }
    bool opening(int unit) const { return accounts_[unit].opening; }
    // Connected, or being opened: every unit a stop of all units addresses.
    std::vector<int> addressed(const UnitTable& table) const;

    // A command that can set the unit moving was written while `slot` had begun the polls it
    // counts.
    void motionSent(int unit, const UnitSlot& slot);
    // A Stop was written to the unit: whatever it was sent before, it is stopping now.
    void stopSent(int unit) { accounts_[unit].motionAfterPoll.reset(); }
    // The effect of the last such command has not yet been seen by a status poll.
    bool motionUnsettled(int unit, const UnitSlot& slot) const;

    // Set while a remote control surface's command is pressed: the operations it begins raise
    // no boxes (see OrderTicket::fromRemote).
    bool remotePress = false;

private:
    struct Account {
        std::uint64_t stops = 0;
        std::optional<OwedStop> owed;
        bool opening = false;
        // The polls the unit had begun when it was last sent motion.
        std::optional<std::uint64_t> motionAfterPoll;
    };
    std::array<Account, kUnitCount> accounts_{};
};

// Which stops each unit had seen when the operator's press began an operation: the operation
// may command a unit only while no stop has been pressed for it since.
class OrderTicket {
public:
    // What the press commands: some units, or the take (an All motion command, which a unit's
    // refusal after the others had it stops as a whole, see CommandUnits).
    enum class Scope { Units, Take };

    // `command` names the press in the box of its refusals ("Shoot All"); empty, the box names
    // the command written.
    explicit OrderTicket(const UnitOrders& orders, std::string command = {},
                         Scope scope = Scope::Units);

    bool allows(int unit) const;
    // The units of `units` still allowed.
    std::vector<int> allowed(const std::vector<int>& units) const;

    const std::string& command() const { return command_; }
    bool commandsTake() const { return scope_ == Scope::Take; }
    // The press came from a remote control surface: its refusals are alarms and log lines, and
    // raise no box on a screen nobody there is looking at.
    bool fromRemote() const { return fromRemote_; }

private:
    const UnitOrders* orders_;
    std::string command_;
    Scope scope_;
    bool fromRemote_;
    // A vector, not an array: GCC 12 cannot copy an array member into a coroutine's frame.
    std::vector<std::uint64_t> stopsSeen_;
};

}  // namespace orvanta

#include "fuzz/console_check.h"

#include <bit>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "fuzz/fuzz_require.h"
#include "unitlink/command_catalogue.h"
namespace orvanta::fuzz {

namespace {

// Frames are compared by bit pattern because a NaN never equals itself as a float: it would look
// changed at each step and match no reply.
std::uint32_t Bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// What the connect button of a unit whose link is down may show: the loss itself, or a
// reconnection under way (its countdown, its connecting, or how its last try failed).
bool ShowsTheLinkDown(const std::string& button) {
    return button == "Lost" || button.starts_with("Lost \u00b7 retry ") || button == "Connecting" ||
           button == "Refused" || button == "Not Found";
}

// The status poll's rules written out again rather than taken from the code under test. A
// status reply gives its run state with the magic and error 0 whatever its count, for the state
// comes in param and the request carries no value; a frame reply gives its frame only when
// accepted (a value count as well) and without an error.
bool GivesRunState(const CommandFrame& reply) {
    return reply.magic == kFrameMagic && reply.error == 0 &&
           protocol::CommandCode{reply.major, reply.minor} == protocol::command_code::kGetStatus;
}

bool GivesFrame(const CommandFrame& reply) {
    return reply.magic == kFrameMagic && reply.count != 0 && reply.error == 0 &&
           protocol::CommandCode{reply.major, reply.minor} == protocol::command_code::kGetFrame;
}

}  // namespace

ConsoleCheck::ConsoleCheck(const ConsoleContext& context, const FuzzedUnitNetwork& network,
                           const test_support::RecordingUnitStripView& view,
                           const HeldBoxReporter& reporter)
    : context_(context), network_(network), view_(view), reporter_(reporter) {
    // The values the table starts with have no reply behind them, so they become the baseline;
    // otherwise the first verify would demand one.
    for (int unit = 0; unit < kUnitCount; ++unit) {
        tableRunStates_[unit] = context.unitTable.units[unit].runState;
        tableFrames_[unit] = Bits(context.unitTable.units[unit].framePosition);
    }
}

void ConsoleCheck::verify(TimePoint now) {
    verifyWires(now);
    for (int unit = 0; unit < kUnitCount; ++unit) {
        verifyLostShown(unit);
        verifyTableValues(unit);
        verifyOwedStopShown(unit);
    }
}

void ConsoleCheck::pressing(const std::vector<int>& units) {
    for (int unit : units) {
        // Both marks are renewed together, since verifyRequestWritten tests both: a stale flag or
        // an old count would condemn the orders this press allows.
        stoppedSincePress_[unit] = false;
        stopsAtPress_[unit] = context_.orders.stopsPressed(unit);
    }
}

void ConsoleCheck::stopPressing() {
    stopsToDeliver_.clear();
    for (int unit : context_.orders.addressed(context_.unitTable)) {
        stoppedSincePress_[unit] = true;
        const UnitLink& link = context_.link(unit);
        if (const UnitWire* wire = link.isUp() ? network_.wireOf(link.socketHandle()) : nullptr) {
            stopsToDeliver_.push_back({wire, wire->requestCount(), wire->wholeReplies()});
        }
    }
}

namespace {

bool IsStop(const FrameBytes& request) {
    const CommandFrame frame = DecodeFrame(request);
    return protocol::CommandCode{frame.major, frame.minor} == protocol::command_code::kStop;
}

// The last order written before the press was a Stop the unit had not answered yet: a stop
// pressed then joins it and writes nothing.
bool JoinsAStopInFlight(const UnitWire& wire, std::size_t requestsBefore,
                        std::size_t repliesBefore) {
    for (std::size_t index = requestsBefore; index-- > 0;) {
        if (IsStop(wire.request(index))) {
            return index >= repliesBefore;
        }
        const CommandFrame frame = DecodeFrame(wire.request(index));
        if (command::IsOrder({frame.major, frame.minor})) {
            return false;
        }
    }
    return false;
}

}  // namespace

// Other requests may come first (a unit that answers from inside the write of its Stop hands
// its reply to an older request, whose operation goes on), but no order (verifyRequestWritten).
void ConsoleCheck::verifyStopDelivered() {
    for (const StopToDeliver& stop : stopsToDeliver_) {
        bool stopWritten = false;
        for (std::size_t index = stop.requestsBefore; index < stop.wire->requestCount(); ++index) {
            stopWritten = stopWritten || IsStop(stop.wire->request(index));
        }
        Require(
            stopWritten || JoinsAStopInFlight(*stop.wire, stop.requestsBefore, stop.repliesBefore),
            "a stop writes Stop at once to every unit it addresses whose link is up, or "
            "joins the Stop it has in flight");
    }
    stopsToDeliver_.clear();
}

void ConsoleCheck::verifyRequestWritten(const UnitWire& wire, const FrameBytes& request) const {
    const CommandFrame frame = DecodeFrame(request);
    // stopPressing raises the flag before the stop writes anything, so this return is what lets
    // the Stop itself through, along with polls and other requests that are no orders.
    if (!command::IsOrder({frame.major, frame.minor})) {
        return;
    }
    const int unit = wire.unit();
    Require(!stoppedSincePress_[unit],
            "no order reaches a unit after a stop was pressed for it and before a new press "
            "commanding it");
    // Catches the stops that did not come through stopPressing: if the count was 3 at the press
    // and a failed run made it 4, the next order fails here.
    Require(context_.orders.stopsPressed(unit) == stopsAtPress_[unit],
            "no order reaches a unit after the console stopped it (a run that failed, say) and "
            "before a new press commanding it");
}

void ConsoleCheck::verifyWires(TimePoint now) {
    const std::deque<UnitWire>& wires = network_.wires();
    // Wires added since the last call start as not linked, and earlier flags stay. Flags go by
    // index, so a wire must keep its place in the deque.
    wasLinked_.resize(wires.size(), false);
    for (std::size_t i = 0; i < wires.size(); ++i) {
        const UnitWire& wire = wires[i];
        const bool linked = network_.linkIsOn(wire);
        const UnitLink& link = context_.link(wire.unit());
        Require(!linked || !wire.framingLost(), "a link whose framing is lost gives its unit up");
        Require(!linked || !wire.isClosedByUnit(), "a link the unit closed gives its unit up");
        Require(!linked || !wire.silentTooLong(now, link.silenceLimit),
                "a link whose requests waited through the silence limit gives its unit up");
        // The converse of the three checks above: those demand that a link be dropped, this one
        // that a drop have a permitted reason. It looks only at the step from linked to not
        // linked, so a wire dropped earlier is not judged again at a later time.
        Require(linked || !wasLinked_[i] ||
                    wire.mayBeGivenUp(now, link.silenceLimit, link.replyTimeout),
                "a link is given up only when its unit closed it, its framing was lost, it was "
                "silent too long, it was a reconnection whose version went unanswered or the "
                "operator let it go");
        wasLinked_[i] = linked;
    }
}

void ConsoleCheck::verifyLostShown(int unit) const {
    // A unit the table no longer counts as connected is passed over, whatever its button shows.
    if (context_.unitTable.isConnected(unit) && !context_.link(unit).isUp()) {
        Require(ShowsTheLinkDown(view_.connectButtons[unit]),
                "a connected unit whose link was given up shows Lost or its reconnection, never "
                "its name");
    }
}

void ConsoleCheck::verifyTableValues(int unit) {
    const UnitSlot& slot = context_.unitTable.units[unit];
    if (slot.runState != tableRunStates_[unit]) {
        Require(unitSent(unit,
                         [&](const CommandFrame& reply) {
                             return GivesRunState(reply) &&
                                    static_cast<std::int16_t>(reply.param) == slot.runState;
                         }),
                "a run state in the unit table is the param of a status reply of that unit's "
                "with the magic and no error");
        tableRunStates_[unit] = slot.runState;
    }
    if (Bits(slot.framePosition) != tableFrames_[unit]) {
        Require(unitSent(unit,
                         [&](const CommandFrame& reply) {
                             return GivesFrame(reply) &&
                                    Bits(reply.values[0]) == Bits(slot.framePosition);
                         }),
                "a frame in the unit table is value 0 of a successful frame reply of that "
                "unit's");
        tableFrames_[unit] = Bits(slot.framePosition);
    }
}

// A Stop under way on a link that is up may or may not show yet; the view is told once the unit
// has answered it (an answer with an error once its box is closed) or the link goes.
void ConsoleCheck::verifyOwedStopShown(int unit) const {
    const std::optional<UnitOrders::OwedStop>& owed = context_.orders.owedStop(unit);
    const std::string& shown = view_.stopOwed[unit];
    if (!owed) {
        Require(shown.empty(), "a unit that owes no stop shows none");
        return;
    }
    if (!context_.link(unit).isUp() && !reporter_.holdsBox(unit, "Function 1 0 ")) {
        // The time in the middle is not compared: with "Esc key" pressed, "Stop owed since
        // 18:19:13 (Esc key)" passes at whatever time it names.
        Require(
            shown.starts_with("Stop owed since ") && shown.ends_with(" (" + owed->pressed + ")"),
            "a unit owed a stop its link could not take shows Stop owed, with what was pressed");
    }
}

bool ConsoleCheck::unitSent(int unit, const std::function<bool(const CommandFrame&)>& holds) const {
    for (const UnitWire& wire : network_.wires()) {
        if (wire.unit() != unit) {
            continue;
        }
        for (std::size_t index = 0; index < wire.wholeReplies(); ++index) {
            if (wire.mayHandOut(index) && holds(DecodeFrame(*wire.replyAt(index)))) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace orvanta::fuzz

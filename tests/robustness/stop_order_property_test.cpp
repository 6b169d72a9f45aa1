// Seeded random interleavings of what operators do (open, disconnect, every all-unit and per-unit
// command, sync, step runs, jogs, every kind of stop, quitting) and of what units do (answer
// late or never, refuse, reset as they are opened or in the middle of a reply, refuse
// connections), on the fake unit network and a clock the test moves. After every step:
//
// - no command that orders a unit to do something reaches it after a stop was pressed for it and
//   before the operator's next press that commands it;
// - a unit that comes back (a new connection) while it is owed a stop gets Stop right after its
//   version request;
// - a stop is told acknowledged (its unit event, a line in the log) only once the unit answered a
//   Stop written after its press, and a unit is told back only once it answered on its new
//   connection; a stop is told forgotten only when the operator disconnects its unit;
// - no stop addresses a unit whose Open by the operator has failed, its box open or not;
// - a unit out of the take (its "In take" switch, thrown at random) is sent no motion by an All
//   command, the step run, Browse All, the jog of all units or the sync: only a press of its
//   own commands it; and every stop reaches it, written at once or owed;
//
// - no take is still under way after a stop of everything, and no take is recorded twice;
//
// - no operation's next write waits for a box: closing the boxes held open writes nothing;
//
// - no All motion command reaches any unit unless every unit in the take was ready for it at the
//   press: its state polled, its link up and answering, a poll answered within one poll period
//   and the reply bound, no stop owed, and in the state the command needs;
//
// and once every fault is over and the units are back, no unit the console holds is owed a stop.
// A sanitizer build also proves that no interleaving crashes the console or touches freed memory.
//
// The seed also chooses when the units' replies reach the console: inside its write, or, as over
// a network, on a later turn of the event loop, some delay after each request (up to longer than
// the reply bound, a fault that ends with the others).
//
// ORVANTA_ORDER_SEEDS (default 300) sets how many seeds run, from ORVANTA_ORDER_FIRST_SEED
// (default 1) on, ORVANTA_ORDER_STEPS (default 160) how many steps each; ORVANTA_ORDER_SEED=N
// replays seed N alone. A failing seed prints itself.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "console/jog_repeat.h"
#include "console/take_log.h"
#include "console/take_readiness.h"
#include "pages/browse/browse_page.h"
#include "pages/browse/jog_control.h"
#include "pages/control/control_page.h"
#include "pages/step/step_page.h"
#include "tests/pages/step/recording_step_page_view.h"
#include "tests/support/console_harness.h"
#include "tests/support/env_number.h"
#include "tests/support/fake_unit_network.h"

namespace orvanta {
namespace {

using std::chrono::milliseconds;
using test_support::EnvNumber;

constexpr int kUnits = 4;
constexpr std::uint16_t kFirstPort = 53025;

bool IsOrderToMove(const CommandFrame& frame) {
    const protocol::CommandCode code{frame.major, frame.minor};
    namespace command_code = protocol::command_code;
    return code == command_code::kForwardRun || code == command_code::kBackwardRun ||
           code == command_code::kGoto || code == command_code::kShoot ||
           code == command_code::kGotoFrame || code == command_code::kBrowseMode ||
           code == command_code::kBrowseSpeed || code == command_code::kExpose;
}

bool Is(const CommandFrame& frame, protocol::CommandCode code) {
    return protocol::CommandCode{frame.major, frame.minor} == code;
}

class SilentControlPageView : public ControlPageView {
public:
    void setGotoFrameText(std::string_view) override {}
};

// What the operator was promised, kept apart from the console: which units were stopped since
// the last press commanding them, and which are owed a stop.
struct PromiseBook {
    std::array<bool, kUnits> stoppedSincePress{};
    std::array<std::uint64_t, kUnits> stopPresses{};
    std::array<bool, kUnits> owed{};
    // Per unit, the stop press each Stop request the unit has taken answers (oldest first).
    std::array<std::deque<std::uint64_t>, kUnits> stopsTaken{};
    // Connections whose version request went out while their unit was owed a stop.
    std::map<int, int> owedAfterVersion;
    std::map<int, bool> connectionSeen;
    // Per unit, on its latest connection: whether it answered anything, and whether the reply
    // it sent last answers a Stop.
    std::array<bool, kUnits> answeredOnConnection{};
    std::array<bool, kUnits> lastReplyAnswersStop{};
    // An Open by the operator whose connect has not ended yet, and one whose connect failed.
    std::array<bool, kUnits> operatorOpening{};
    std::array<bool, kUnits> openFailed{};
};

// The takes recorded, by number.
class KeptTakes : public TakeArchive {
public:
    int lastTakeNumber(std::chrono::year_month_day) override { return 0; }
    void keep(const Take& take) override { ++timesKept[take.number]; }

    std::map<int, int> timesKept;
};

class StopOrderWorld {
public:
    explicit StopOrderWorld(std::uint32_t seed) : random_(seed) {
        chooseReplyTiming();
        for (int unit = 0; unit < kUnits; ++unit) {
            net_.unitAtPort[static_cast<std::uint16_t>(kFirstPort + unit)] = unit;
            net_.unit(unit);
        }
        net_.responder = [this](int unit, const CommandFrame& request) {
            requestTaken(unit, request);
            return std::optional<CommandFrame>();
        };
        net_.replyDelivered = [this](int unit, const CommandFrame& reply) {
            replyDelivered(unit, reply);
        };
        net_.connectFinished = [this](int unit, std::uint32_t error) {
            connectFinished(unit, error);
        };
        unitEvents_ = harness_.context.unitEvents.listen(
            [this](const UnitEvent& event) { unitEventTold(event); });
        OperatorLog::Listener listener;
        listener.added = [this](const LogEntry& entry) { lineLogged(entry); };
        log_ = harness_.context.log.listen(std::move(listener));
        control_.Initialise(controlView_);
        step_.InitialiseView(stepView_, 600);
        StepSettings& settings = step_.sequencer().settings();
        settings.moveStart = 0.0f;
        settings.moveEnd = 20.0f;
        settings.framesPerStep = 5.0f;
        settings.continuous = 1;
        settings.hasCamera[0] = 1;
        harness_.supervisor.Initialise();
    }

    void run(int steps) {
        for (step_number_ = 0; step_number_ < steps && violations.empty(); ++step_number_) {
            randomStep();
            checkTakes();
            checkNoWriteWaitsForABox();
        }
        if (violations.empty()) {
            settle();
        }
    }

    std::vector<std::string> violations;
    std::deque<std::string> trail;
    // "replies inside the write", "replies 300 ms after their requests".
    std::string replyTiming() const {
        return replyDelay_ ? FormatBounded("replies %lld ms after their requests",
                                           static_cast<long long>(replyDelay_->count()))
                           : std::string("replies inside the write");
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    int anyUnit() { return pick(kUnits); }
    void note(std::string what) {
        trail.push_back(std::move(what));
        if (trail.size() > 30) {
            trail.pop_front();
        }
    }
    // Half the seeds have their units answer on a later turn, some delay after each request; the
    // others inside the write.
    void chooseReplyTiming() {
        const milliseconds delays[] = {milliseconds(0), milliseconds(25), milliseconds(300),
                                       milliseconds(1200)};
        if (pick(2) == 0) {
            replyDelay_ = delays[pick(static_cast<int>(std::size(delays)))];
            net_.answerOnLaterTurn(harness_.clock, *replyDelay_);
        }
    }
    void violated(const std::string& what) {
        violations.push_back(FormatBounded("step %d: ", step_number_) + what);
    }

    // --- the console's side, as the units see it ---

    void requestTaken(int unit, const CommandFrame& request) {
        const int connection = net_.sent.back().connection;
        if (!book_.connectionSeen[connection]) {
            book_.connectionSeen[connection] = true;
            book_.stopsTaken[unit].clear();
            book_.answeredOnConnection[unit] = false;
            book_.lastReplyAnswersStop[unit] = false;
            if (Is(request, protocol::command_code::kGetVersion) && book_.owed[unit]) {
                book_.owedAfterVersion[connection] = unit;
                return;
            }
        } else if (const auto owed = book_.owedAfterVersion.find(connection);
                   owed != book_.owedAfterVersion.end()) {
            book_.owedAfterVersion.erase(owed);
            if (!Is(request, protocol::command_code::kStop)) {
                violated(
                    FormatBounded("Tarlo %d came back owed a stop and was sent %s first", unit + 1,
                                  test_support::CommandName(request.major, request.minor).c_str()));
            }
        }
        if (Is(request, protocol::command_code::kStop)) {
            book_.stopsTaken[unit].push_back(book_.stopPresses[unit]);
        }
        checkNoTakeOrderOutOfTheTake(unit, request);
        if (IsOrderToMove(request) && book_.stoppedSincePress[unit]) {
            violated(
                FormatBounded("Tarlo %d was sent %s after a stop and before a new press", unit + 1,
                              test_support::CommandName(request.major, request.minor).c_str()));
        }
    }

    void replyDelivered(int unit, const CommandFrame& reply) {
        notePollAnswer(unit, reply);
        book_.answeredOnConnection[unit] = true;
        book_.lastReplyAnswersStop[unit] = Is(reply, protocol::command_code::kStop);
        if (!Is(reply, protocol::command_code::kStop) || book_.stopsTaken[unit].empty()) {
            return;
        }
        const std::uint64_t answered = book_.stopsTaken[unit].front();
        book_.stopsTaken[unit].pop_front();
        if (answered == book_.stopPresses[unit]) {
            book_.owed[unit] = false;
        }
    }

    void connectFinished(int unit, std::uint32_t error) {
        if (book_.operatorOpening[unit]) {
            book_.operatorOpening[unit] = false;
            book_.openFailed[unit] = error != 0;
        }
    }

    // --- the take ---

    void checkNoTakeOrderOutOfTheTake(int unit, const CommandFrame& request) {
        if (Is(request, protocol::command_code::kStop)) {
            ++stopsWritten_[unit];
        }
        const bool ownPress = unitPressed_ == unit || (unit == 1 && jogUnit1Held_);
        if (IsOrderToMove(request) && !harness_.context.unitTable.units[unit].inTake && !ownPress) {
            violated(
                FormatBounded("Tarlo %d, out of the take, was sent %s", unit + 1,
                              test_support::CommandName(request.major, request.minor).c_str()));
        }
    }

    void throwTakeSwitch(int unit) {
        harness_.supervisor.SetInTake(unit, !harness_.context.unitTable.units[unit].inTake);
    }

    // The units out of the take the console holds, which a stop of `unit` (nullopt: of every
    // unit) must reach.
    std::vector<int> heldOutOfTheTake(std::optional<int> unit) const {
        const UnitTable& table = harness_.context.unitTable;
        std::vector<int> held;
        for (int each = 0; each < kUnits; ++each) {
            if ((!unit || *unit == each) && table.isConnected(each) && !table.units[each].inTake) {
                held.push_back(each);
            }
        }
        return held;
    }

    // Each unit of `held` had a Stop written during the press, or owes one.
    void checkStopReachedUnitsOutOfTheTake(const std::vector<int>& held,
                                           const std::array<int, kUnits>& stopsBefore) {
        for (int unit : held) {
            if (stopsWritten_[unit] == stopsBefore[unit] &&
                !harness_.context.orders.owedStop(unit)) {
                violated(FormatBounded("a stop never reached Tarlo %d, out of the take", unit + 1));
            }
        }
    }

    // --- what the console tells ---

    void unitEventTold(const UnitEvent& event) {
        if (event.unit >= kUnits) {
            return;
        }
        if (event.kind == UnitEvent::Kind::StopSettled && book_.owed[event.unit]) {
            violated(FormatBounded("Tarlo %d was told its stop acknowledged before it answered it",
                                   event.unit + 1));
        }
        if (event.kind == UnitEvent::Kind::StopForgotten && !disconnecting_) {
            violated(FormatBounded("Tarlo %d was told its stop forgotten without a disconnect",
                                   event.unit + 1));
        }
    }

    // A line that says a unit's stop reached it, or that the unit is back.
    void lineLogged(const LogEntry& entry) {
        if (!entry.unit || *entry.unit >= kUnits) {
            return;
        }
        const int unit = *entry.unit;
        const bool toldStopReached = entry.text.starts_with("Stop pressed at") &&
                                     (entry.text.ends_with(" acknowledged") ||
                                      entry.text.find("came back") != std::string::npos);
        if (toldStopReached && !book_.lastReplyAnswersStop[unit]) {
            violated(FormatBounded("Tarlo %d had not answered its Stop when the log said \"%s\"",
                                   unit + 1, entry.text.c_str()));
        }
        if (entry.text == "Reconnected" && !book_.answeredOnConnection[unit]) {
            violated(FormatBounded("Tarlo %d was told reconnected before it answered", unit + 1));
        }
    }

    // Whatever an operation writes after a box's cause was written when the cause came: the
    // boxes held open close with nothing written.
    void checkNoWriteWaitsForABox() {
        if (harness_.reporter.openBoxes.empty()) {
            return;
        }
        const std::size_t written = net_.sent.size();
        harness_.reporter.closeBoxes();
        for (std::size_t i = written; i < net_.sent.size(); ++i) {
            const CommandFrame& request = net_.sent[i].frame;
            violated(
                FormatBounded("Tarlo %d was sent %s only when a box closed", net_.sent[i].unit + 1,
                              test_support::CommandName(request.major, request.minor).c_str()));
        }
    }

    // --- what the operator does ---

    void pressed(const std::vector<int>& commanded) {
        for (int unit : commanded) {
            book_.stoppedSincePress[static_cast<std::size_t>(unit)] = false;
        }
    }
    std::vector<int> everyUnit() const { return {0, 1, 2, 3}; }

    void stopPressed(const std::vector<int>& addressed) {
        for (int unit : addressed) {
            if (unit < kUnits) {
                book_.stoppedSincePress[unit] = true;
                book_.owed[unit] = true;
                ++book_.stopPresses[unit];
            }
        }
    }
    std::vector<int> addressedNow() const {
        return harness_.context.orders.addressed(harness_.context.unitTable);
    }

    void randomStep() {
        switch (pick(6)) {
            case 0:
            case 1:
                operatorPresses();
                break;
            case 2:
                operatorStops();
                break;
            case 3:
                unitsMisbehave();
                break;
            default:
                timePasses(milliseconds(pick(1500)));
                break;
        }
        if (pick(4) == 0) {
            unitChangesState();
        }
    }

    void operatorPresses() {
        const int unit = anyUnit();
        const std::vector<std::pair<const char*, std::function<void()>>> presses = {
            {"Open", [&] { open(unit); }},
            {"Disconnect", [&] { disconnect(unit); }},
            {"Forward Run All",
             [&] { allMotion(TakeNeed::Run, [&] { control_.ForwardRunAll(); }); }},
            {"Shoot All", [&] { allMotion(TakeNeed::ShootReady, [&] { control_.ShootAll(); }); }},
            {"Repeat Run All", [&] { allMotion(TakeNeed::Run, [&] { control_.RepeatRunAll(); }); }},
            {"Goto All", [&] { allMotion(TakeNeed::GotoReady, [&] { control_.GotoAll(); }); }},
            {"Goto Frame",
             [&] { allMotion(TakeNeed::Run, [&] { control_.LoadGotoTargetAll(); }); }},
            {"Browse", [&] { allMotion(TakeNeed::Browse, [&] { browse_.BrowseAll(); }); }},
            {"Forward Run", [&] { one(unit, [&] { control_.ForwardRunUnit(unit); }); }},
            {"Goto", [&] { one(unit, [&] { control_.GotoUnit(unit); }); }},
            {"Shoot", [&] { one(unit, [&] { control_.ShootUnit(unit); }); }},
            {"Sync",
             [&] {
                 all([&] {
                     browse_.sync().setMasterUnit(unit);
                     browse_.sync().Sync();
                 });
             }},
            {"Sync Browse", [&] { all([&] { browse_.sync().SyncBrowse(); }); }},
            {"Execute",
             [&] { allMotion(TakeNeed::Run, [&] { step_.sequencer().StartStepping(); }); }},
            {"Resume",
             [&] { allMotion(TakeNeed::Run, [&] { step_.sequencer().ResumeStepping(); }); }},
            {"Forward Step", [&] { all([&] { step_.sequencer().ForwardStep(); }); }},
            {"jog all", [&] { all([&] { jogAll_.Press(); }); }},
            {"jog one",
             [&] {
                 jogUnit1Held_ = true;
                 one(1, [&] { jogUnit1_.Press(); });
             }},
            {"jog released",
             [&] {
                 jogAll_.Release();
                 jogUnit1_.Release();
                 jogUnit1Held_ = false;
             }},
            {"speed key", [&] { harness_.supervisor.StepSpeed(pick(2) == 0 ? 1 : -1); }},
            {"close boxes", [&] { harness_.reporter.closeBoxes(); }},
            {"hold boxes", [&] { harness_.reporter.holdBoxes = !harness_.reporter.holdBoxes; }},
            {"In take switch", [&] { throwTakeSwitch(unit); }},
            {"name", [&] { nameUnit(unit); }},
            {"half takes", [&] { harness_.context.halfTakes = !harness_.context.halfTakes; }},
        };
        const auto& press =
            presses[static_cast<std::size_t>(pick(static_cast<int>(presses.size())))];
        note(FormatBounded("%s (unit %d)", press.first, unit + 1));
        press.second();
    }
    void all(const std::function<void()>& press) {
        pressed(everyUnit());
        press();
    }
    void one(int unit, const std::function<void()>& press) {
        pressed({unit});
        unitPressed_ = unit;
        press();
        unitPressed_.reset();
    }
    // --- the readiness check at an All motion command's press ---

    // When each unit last answered a request of its status poll without an error, as the units
    // saw their replies delivered.
    void notePollAnswer(int unit, const CommandFrame& reply) {
        const bool pollRequest = Is(reply, protocol::command_code::kGetStatus) ||
                                 Is(reply, protocol::command_code::kGetFrame);
        if (pollRequest && reply.error == 0) {
            lastPollAnswer_[unit] = harness_.clock.now();
        }
    }
    static bool MeetsNeed(TakeNeed need, std::int16_t runState) {
        switch (need) {
            case TakeNeed::Run:
                return runState < run_state::kGotoReady;
            case TakeNeed::GotoReady:
                return runState <= run_state::kGotoReady;
            case TakeNeed::ShootReady:
                return runState == run_state::kShootReady;
            case TakeNeed::Browse:
                break;
        }
        return runState < run_state::kGotoReady || runState == run_state::kBrowsing;
    }
    // Why a unit in the take was not ready for `need` at the press, if one was not.
    std::optional<std::string> takeNotReady(TakeNeed need) const {
        const ConsoleContext& context = harness_.context;
        for (int unit : context.unitTable.unitsInTake()) {
            const UnitSlot& slot = context.unitTable.units[unit];
            const auto last = lastPollAnswer_[unit];
            const bool fresh = last && harness_.clock.now() - *last <=
                                           kPollPeriod + context.link(unit).replyTimeout;
            if (slot.runState == kRunStateNotPolled || !context.link(unit).isUp() ||
                slot.notAnswering || !fresh || book_.owed[unit] ||
                !MeetsNeed(need, slot.runState)) {
                return FormatBounded("Tarlo %d was not ready (%s)", unit + 1,
                                     RunStateText(slot.runState).c_str());
            }
        }
        return std::nullopt;
    }
    // An All motion command: when a unit in the take was not ready at the press, the press writes
    // no order to move to any unit.
    void allMotion(TakeNeed need, const std::function<void()>& press) {
        const std::optional<std::string> notReady = takeNotReady(need);
        const std::size_t sentBefore = net_.sent.size();
        all(press);
        if (!notReady) {
            return;
        }
        for (std::size_t i = sentBefore; i < net_.sent.size(); ++i) {
            const CommandFrame& frame = net_.sent[i].frame;
            if (IsOrderToMove(frame)) {
                violated(FormatBounded("Tarlo %d was sent %s by an All command pressed while %s",
                                       net_.sent[i].unit + 1,
                                       test_support::CommandName(frame.major, frame.minor).c_str(),
                                       notReady->c_str()));
            }
        }
    }

    void open(int unit) {
        UnitDestination destination;
        destination.address = kLocalAddress;
        destination.port = static_cast<std::uint16_t>(kFirstPort + unit);
        book_.operatorOpening[unit] = true;
        book_.openFailed[unit] = false;
        harness_.supervisor.Open(unit, destination);
    }
    void disconnect(int unit) {
        disconnecting_ = true;
        harness_.supervisor.DisconnectUnit(unit);
        disconnecting_ = false;
        book_.owed[unit] = false;
        book_.operatorOpening[unit] = false;
        book_.openFailed[unit] = false;
    }
    // The units the console holds now: none whose Open by the operator has failed.
    std::vector<int> addressedChecked() {
        std::vector<int> addressed = addressedNow();
        for (int unit : addressed) {
            if (unit < kUnits && book_.openFailed[unit]) {
                violated(
                    FormatBounded("a stop addressed Tarlo %d, whose Open had failed", unit + 1));
            }
        }
        return addressed;
    }

    void operatorStops() {
        const int unit = anyUnit();
        const std::vector<std::pair<const char*, std::function<void()>>> stops = {
            {"Esc", [&] { harness_.supervisor.StopKeyPressed("Esc key"); }},
            {"Stop All", [&] { control_.AllStop(); }},
            {"Step page Stop", [&] { step_.sequencer().StopStepping(); }},
            {"STOP", [&] { browse_.sync().StopAll(); }},
            {"Quit", [&] { harness_.supervisor.StopEverything("Quit"); }},
        };
        const std::array<int, kUnits> stopsBefore = stopsWritten_;
        if (pick(3) == 0) {
            note(FormatBounded("Stop unit %d", unit + 1));
            const std::vector<int> addressed = addressedChecked();
            if (std::find(addressed.begin(), addressed.end(), unit) != addressed.end()) {
                stopPressed({unit});
            }
            const std::vector<int> held = heldOutOfTheTake(unit);
            control_.StopUnit(unit);
            checkStopReachedUnitsOutOfTheTake(held, stopsBefore);
            return;
        }
        const auto& stop = stops[static_cast<std::size_t>(pick(static_cast<int>(stops.size())))];
        note(stop.first);
        stopPressed(addressedChecked());
        const std::vector<int> held = heldOutOfTheTake(std::nullopt);
        stop.second();
        checkStopReachedUnitsOutOfTheTake(held, stopsBefore);
        if (!takes_.takesUnderWay().empty()) {
            violated(FormatBounded("take %d is still under way after %s",
                                   takes_.takesUnderWay().front().number, stop.first));
        }
    }

    // --- the takes ---

    // A unit's name appears in texts about it, never in what decides what is sent.
    void nameUnit(int unit) {
        static const char* const kNames[] = {"", "Crane A", "Jib, with a comma"};
        harness_.context.unitTable.units[unit].label = kNames[pick(3)];
    }

    void checkTakes() {
        for (const auto& [number, times] : kept_.timesKept) {
            if (times > 1) {
                violated(FormatBounded("take %d was recorded %d times", number, times));
            }
        }
    }

    void unitsMisbehave() {
        const int unit = anyUnit();
        test_support::FakeUnitNetwork::FakeUnit& fake = net_.unit(unit);
        switch (pick(9)) {
            case 0:
                note(FormatBounded("Tarlo %d slow", unit + 1));
                fake.holdReplies = true;
                break;
            case 1:
                note(FormatBounded("Tarlo %d answers %d", unit + 1, 1));
                fake.holdReplies = false;
                net_.releaseReplies(unit, static_cast<std::size_t>(pick(3)) + 1);
                break;
            case 2:
                note(FormatBounded("Tarlo %d resets at its next request", unit + 1));
                fake.broken = !fake.broken;
                break;
            case 3:
                note(FormatBounded("Tarlo %d resets mid-reply", unit + 1));
                fake.resetMidReply = true;
                break;
            case 4:
                note(FormatBounded("Tarlo %d closes", unit + 1));
                net_.closeByUnit(unit);
                break;
            case 5: {
                note(FormatBounded("Tarlo %d refuses", unit + 1));
                const std::pair<int, int> commands[] = {{1, 2}, {1, 1}, {1, 5}, {2, 0}, {1, 9}};
                const auto command = commands[pick(5)];
                if (fake.errors.count(command) != 0) {
                    fake.errors.erase(command);
                } else {
                    fake.errors[command] = 3;
                }
                break;
            }
            case 6:
                note(FormatBounded("Tarlo %d refuses connections", unit + 1));
                fake.refuseConnects = !fake.refuseConnects;
                break;
            case 7:
                note("connects held");
                net_.holdConnects = true;
                break;
            default:
                note("connects made");
                net_.holdConnects = false;
                net_.finishHeldConnects();
                break;
        }
    }

    void unitChangesState() {
        const std::int16_t states[] = {0,
                                       1,
                                       run_state::kGotoReady,
                                       run_state::kShootReady,
                                       run_state::kGoingTo,
                                       run_state::kRunning,
                                       run_state::kStopping,
                                       run_state::kBrowsing};
        const int unit = anyUnit();
        net_.unit(unit).runState = states[pick(static_cast<int>(std::size(states)))];
        net_.unit(unit).frame = static_cast<float>(pick(4) * 5);
    }

    // Every timer that runs fires in its turn while the clock moves on.
    void timePasses(milliseconds span) {
        note(FormatBounded("%lld ms pass", static_cast<long long>(span.count())));
        constexpr milliseconds kTick{25};
        for (milliseconds passed{0}; passed < span; passed += kTick) {
            harness_.clock.advance(kTick);
            elapsed_ += kTick;
            fireDue(harness_.mainTimers, kStatusPollTimerId,
                    [&] { harness_.supervisor.onTimer(kStatusPollTimerId); });
            fireDue(harness_.mainTimers, kJogRepeatTimerId,
                    [&] { harness_.supervisor.onTimer(kJogRepeatTimerId); });
            fireDue(stepTimers_, kStepTimerId, [&] { step_.sequencer().onTimer(kStepTimerId); });
            for (int timerId : {kSyncTimerId, kFollowTimerId}) {
                fireDue(browseTimers_, timerId, [&] { browse_.sync().onTimer(timerId); });
            }
        }
    }
    void fireDue(const test_support::ManualTimerService& timers, int timerId,
                 const std::function<void()>& fire) {
        const int period = timers.periodOf(timerId);
        if (period > 0 && elapsed_.count() % period == 0) {
            fire();
        }
    }

    // Every fault ends and the clock runs on until lost units are back.
    void settle() {
        note("every fault over");
        harness_.reporter.holdBoxes = false;
        harness_.reporter.closeBoxes();
        net_.holdConnects = false;
        net_.finishHeldConnects();
        // Replies slower than the reply bound are a fault too: no unit answering so is ever back.
        if (replyDelay_ && *replyDelay_ >= kReplyTimeout) {
            net_.answerOnLaterTurn(harness_.clock, milliseconds(25));
        }
        for (int unit = 0; unit < kUnits; ++unit) {
            test_support::FakeUnitNetwork::FakeUnit& fake = net_.unit(unit);
            fake.broken = false;
            fake.resetMidReply = false;
            fake.holdReplies = false;
            fake.refuseConnects = false;
            net_.releaseReplies(unit);
        }
        timePasses(milliseconds(70000));
        for (int unit = 0; unit < kUnits && violations.empty(); ++unit) {
            if (harness_.context.isReachable(unit) && book_.owed[unit]) {
                violated(
                    FormatBounded("Tarlo %d is back and never got the stop it is owed", unit + 1));
            }
        }
    }

    std::mt19937 random_;
    // How long after its request each reply comes, when not inside the write.
    std::optional<milliseconds> replyDelay_;
    int step_number_ = 0;
    bool disconnecting_ = false;
    // The unit a per-unit press commands while it is made, and the held jog of unit 2: those
    // may command a unit out of the take.
    std::optional<int> unitPressed_;
    bool jogUnit1Held_ = false;
    std::array<int, kUnits> stopsWritten_{};
    milliseconds elapsed_{0};
    PromiseBook book_;
    static constexpr milliseconds kPollPeriod{kStatusPollPeriodMs};
    std::array<std::optional<Scheduler::Clock::time_point>, kUnits> lastPollAnswer_{};
    test_support::FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    SilentControlPageView controlView_;
    ControlPage control_{harness_.context, harness_.supervisor};
    test_support::ManualTimerService stepTimers_;
    StepPage step_{harness_.context, harness_.supervisor, stepTimers_};
    test_support::RecordingStepPageView stepView_;
    test_support::ManualTimerService browseTimers_;
    BrowsePage browse_{harness_.context, harness_.supervisor, browseTimers_};
    JogButton jogAll_{harness_.context, harness_.mainTimers, browse_.operations(), kAllUnitsTarget,
                      1.0f};
    JogButton jogUnit1_{harness_.context, harness_.mainTimers, browse_.operations(), 1, -1.0f};
    KeptTakes kept_;
    TakeLog takes_{harness_.context, harness_.supervisor, &kept_};
    // Last, so that the console's teardown tells the book nothing.
    UnitEvents::Subscription unitEvents_;
    LogSubscription log_;
};

TEST(StopOrderProperty, NoStopIsOvertakenOrLostInAnyInterleaving) {
    const int replay = EnvNumber("ORVANTA_ORDER_SEED", -1);
    const int first = replay >= 0 ? replay : EnvNumber("ORVANTA_ORDER_FIRST_SEED", 1);
    const int count = replay >= 0 ? 1 : EnvNumber("ORVANTA_ORDER_SEEDS", 300);
    const int steps = EnvNumber("ORVANTA_ORDER_STEPS", 160);
    for (int seed = first; seed < first + count; ++seed) {
        StopOrderWorld world(static_cast<std::uint32_t>(seed));
        world.run(steps);
        if (!world.violations.empty()) {
            std::string trail;
            for (const std::string& step : world.trail) {
                trail += "\n  " + step;
            }
            ADD_FAILURE() << "seed " << seed << " (" << world.replyTiming()
                          << "): " << world.violations.front()
                          << "\nreplay with ORVANTA_ORDER_SEED=" << seed
                          << "; the last steps:" << trail;
            return;
        }
    }
}

}  // namespace
}  // namespace orvanta

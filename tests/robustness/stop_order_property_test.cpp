// Seeded random interleavings of what operators do (open, disconnect, every all-unit and per-unit
// command, sync, step runs, jogs, every kind of stop, quitting) and of what units do (answer
// late or never, refuse, reset as they are opened or in the middle of a reply, refuse
// connections), on the fake unit network and a clock the test moves. After every step:
//
// - no command that orders a unit to do something reaches it after a stop was pressed for it and
//   before the operator's next press that commands it;
// - a unit that comes back (a new connection) while it is owed a stop gets Stop right after its
//   version request;
// - a stop is told acknowledged (its unit event, a line in the log, the bar's "acknowledged by")
//   only once the unit answered a Stop written after its press, or the Stop it joined (the last
//   thing the unit was sent at the press, still unanswered), and a unit is told back only once it
//   answered on its new connection; a stop is told forgotten only when the operator disconnects its
//   unit;
// - stops pressed again and again (a flood of one remote stop, a turn of the event loop or a
//   poll now and then between its presses) leave a unit at most one Stop unanswered and one
//   behind it: no press writes a Stop right behind two unanswered ones, and no press of a flood
//   writes one right behind the flood's own unanswered Stop;
// - no stop addresses a unit whose Open by the operator has failed, its box open or not;
// - a unit out of the take (its "In take" switch, thrown at random) is sent no motion by an All
//   command, the step run, Browse All, the jog of all units or the sync: only a press of its
//   own commands it; and every stop reaches it, written at once or owed;
//
// - no take is still under way after a stop of everything, and no take is recorded twice;
//
// - no BrowseSpeed other than 0 goes out while the game controller's dead-man button is not held
//   (and no jog button or sync is driving the units), whatever the controller does meanwhile:
//   its stick, its D-pad, its stop button, being unplugged and plugged in again, and its reads
//   stalling;
//
// - no operation's next write waits for a box: closing the boxes held open writes nothing;
//
// - no All motion command reaches any unit unless every unit in the take was ready for it at the
//   press: its state polled, its link up and answering, a poll answered within one poll period
//   and the reply bound, no stop owed, and in the state the command needs;
//
// - a cue (recorded, edited, opened anew, loaded, gone, gone back to, all at random among the
//   rest) sends each unit only its own target, and nothing to a unit not in it; no Goto of a
//   cue reaches a unit after a stop pressed since the cue's Load; and a cue goes only when every
//   unit of it is ready for its GO, as the units showed themselves;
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
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_helpers.h"
#include "console/jog_repeat.h"
#include "console/machine_state.h"
#include "console/take_log.h"
#include "console/take_readiness.h"
#include "pages/browse/browse_page.h"
#include "pages/browse/jog_control.h"
#include "pages/browse/pad_jog.h"
#include "pages/control/control_page.h"
#include "pages/cues/cue_player.h"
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
constexpr const char* kPadName = "Property Pad";

// Compares the major and minor code alone, so the parameters do not matter: a BrowseSpeed of 0
// counts as an order to move as much as one of 1. A new command that moves a unit has to be added
// here, or requestTaken() lets it pass after a stop.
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

// The units (indices) a stop confirmation counts as acknowledged: "... acknowledged by 1-3, 5; ..."
std::vector<int> AcknowledgedIn(const std::string& confirmation) {
    constexpr std::string_view kAcknowledged = "acknowledged by ";
    std::vector<int> units;
    const std::size_t start = confirmation.find(kAcknowledged);
    if (start == std::string::npos) {
        return units;
    }
    std::string ranges = confirmation.substr(start + kAcknowledged.size());
    ranges = ranges.substr(0, ranges.find(';'));
    std::size_t at = 0;
    while (at < ranges.size()) {
        std::size_t used = 0;
        const int first = std::stoi(ranges.substr(at), &used);
        at += used;
        int last = first;
        if (at < ranges.size() && ranges[at] == '-') {
            last = std::stoi(ranges.substr(at + 1), &used);
            at += 1 + used;
        }
        for (int unit = first; unit <= last; ++unit) {
            units.push_back(unit - 1);
        }
        at = ranges.find_first_of("0123456789", at);
    }
    return units;
}

class SilentControlPageView : public ControlPageView {
public:
    void setGotoFrameText(std::string_view) override {}
};

// A Stop request a unit took: the stop press its reply answers, its number on the console's
// link, whether a stop press wrote it (not a reconnection, the sync or the step run) and
// whether the stop flood under way did.
struct TakenStop {
    std::uint64_t answers = 0;
    std::uint64_t number = 0;
    bool byPress = false;
    bool byFlood = false;
};

// What the operator was promised, kept apart from the console: which units were stopped since
// the last press commanding them, and which are owed a stop.
struct PromiseBook {
    std::array<bool, kUnits> stoppedSincePress{};
    std::array<std::uint64_t, kUnits> stopPresses{};
    std::array<bool, kUnits> owed{};
    // Per unit, on its latest connection, the Stop requests it has taken and not answered
    // (oldest first).
    std::array<std::deque<TakenStop>, kUnits> stopsTaken{};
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
            unitActs(unit, request);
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
        cueChanges_ = cues_.listen([this] { cueChanged(); });
        openCues();
        control_.Initialise(controlView_);
        step_.InitialiseView(stepView_, 600);
        StepSettings& settings = step_.sequencer().settings();
        settings.moveStart = 0.0f;
        settings.moveEnd = 20.0f;
        settings.framesPerStep = 5.0f;
        settings.continuous = 1;
        settings.hasCamera[0] = 1;
        harness_.supervisor.Initialise();
        pad_.Attached(kPadName);
    }

    void run(int steps) {
        for (step_number_ = 0; step_number_ < steps && violations.empty(); ++step_number_) {
            randomStep();
            checkTakes();
            checkStopConfirmation();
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
            checkStopsCoalesce(unit);
            book_.stopsTaken[unit].push_back({book_.stopPresses[unit],
                                              harness_.context.link(unit).lastRequestWritten(),
                                              pressingStop_, flooding_ && pressingStop_});
        }
        checkNoTakeOrderOutOfTheTake(unit, request);
        checkNoPadSpeedWithoutTheDeadman(unit, request);
        if (IsOrderToMove(request) && book_.stoppedSincePress[unit]) {
            violated(
                FormatBounded("Tarlo %d was sent %s after a stop and before a new press", unit + 1,
                              test_support::CommandName(request.major, request.minor).c_str()));
        }
    }

    // A unit takes a goto frame into Goto Ready, arrives at once on Goto and stands after a Stop,
    // unless it refuses the command; its polls show it so.
    void unitActs(int unit, const CommandFrame& request) {
        test_support::FakeUnitNetwork::FakeUnit& fake = net_.unit(unit);
        if (fake.errors.count({request.major, request.minor}) != 0) {
            return;
        }
        if (Is(request, protocol::command_code::kGotoFrame) &&
            fake.runState < run_state::kGotoReady) {
            fake.runState = run_state::kGotoReady;
            gotoTargets_[unit] = request.values[0];
        } else if (Is(request, protocol::command_code::kGoto) &&
                   fake.runState == run_state::kGotoReady) {
            fake.runState = 0;
            fake.frame = gotoTargets_[unit];
        } else if (Is(request, protocol::command_code::kStop)) {
            fake.runState = 0;
        }
    }

    void replyDelivered(int unit, const CommandFrame& reply) {
        notePollAnswer(unit, reply);
        book_.answeredOnConnection[unit] = true;
        book_.lastReplyAnswersStop[unit] = Is(reply, protocol::command_code::kStop);
        if (!Is(reply, protocol::command_code::kStop) || book_.stopsTaken[unit].empty()) {
            return;
        }
        const std::uint64_t answered = book_.stopsTaken[unit].front().answers;
        book_.stopsTaken[unit].pop_front();
        if (answered == book_.stopPresses[unit]) {
            book_.owed[unit] = false;
        }
    }

    // The Stops the unit has not answered with no order written after them (queries may have
    // been): a stop pressed now may join them. The console's own count of orders written also
    // holds those to a unit that resets at the request, which never takes them.
    std::vector<TakenStop*> stopsSinceLastOrder(int unit) {
        std::vector<TakenStop*> stops;
        for (TakenStop& stop : book_.stopsTaken[unit]) {
            if (stop.number > harness_.context.link(unit).lastOrderWritten()) {
                stops.push_back(&stop);
            }
        }
        return stops;
    }

    // A Stop a stop press writes is never behind two unanswered ones that stop presses wrote
    // with no order between, nor behind the flood's own.
    void checkStopsCoalesce(int unit) {
        if (!pressingStop_) {
            return;
        }
        const std::vector<TakenStop*> before = stopsSinceLastOrder(unit);
        const auto byPress = std::count_if(before.begin(), before.end(),
                                           [](const TakenStop* stop) { return stop->byPress; });
        const bool byFlood = std::any_of(before.begin(), before.end(),
                                         [](const TakenStop* stop) { return stop->byFlood; });
        if (byPress > 1) {
            violated(
                FormatBounded("Tarlo %d was sent a Stop behind two it had not answered", unit + 1));
        } else if (flooding_ && byFlood) {
            violated(FormatBounded(
                "Tarlo %d was sent the flood's Stop behind the flood's own, unanswered", unit + 1));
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
        const bool ownPress =
            unitPressed_ == unit || (unit == 1 && jogUnit1Held_) || padUnits_.count(unit) != 0;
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

    // The bar counts a unit as reached by the last stop only once it answered a Stop written
    // after the press.
    void checkStopConfirmation() {
        for (int unit : AcknowledgedIn(bar_.stopConfirmation())) {
            if (unit < kUnits && book_.owed[unit]) {
                violated(
                    FormatBounded("the bar told Tarlo %d's stop acknowledged before it "
                                  "answered it: \"%s\"",
                                  unit + 1, bar_.stopConfirmation().c_str()));
            }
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

    // --- the game controller ---

    // The jog buttons send +1 and -1, which the controller's stick never reaches (see
    // padStick); besides them only the sync browses.
    void checkNoPadSpeedWithoutTheDeadman(int unit, const CommandFrame& request) {
        const float speed = request.values[0];
        const bool syncQuiet = !browseTimers_.isRunning(kSyncTimerId) &&
                               !browseTimers_.isRunning(kFollowTimerId) && !syncPressed_;
        if (Is(request, protocol::command_code::kBrowseSpeed) && speed != 0.0f &&
            std::fabs(speed) != 1.0f && !padDeadmanHeld_ && syncQuiet) {
            violated(FormatBounded("Tarlo %d was sent BrowseSpeed %.3f with the dead-man up",
                                   unit + 1, static_cast<double>(request.values[0])));
        }
    }
    // The units the dead-man's press commands: the jog target's.
    std::vector<int> padTargetUnits() const {
        const std::int32_t target = browse_.jogTarget().target();
        return target == kAllUnitsTarget ? everyUnit() : std::vector<int>{target};
    }
    void padDeadman() {
        if (padDeadmanHeld_) {
            padDeadmanHeld_ = false;
            pad_.DeadmanReleased();
            return;
        }
        padDeadmanHeld_ = padPlugged_;
        padUnits_.clear();
        noteOwnPadTarget();
        pressed(padTargetUnits());
        pad_.DeadmanPressed();
    }
    // A unit the controller jogs alone may be out of the take.
    void noteOwnPadTarget() {
        if (browse_.jogTarget().target() != kAllUnitsTarget) {
            padUnits_.insert(browse_.jogTarget().target());
        }
    }
    // While the dead-man is held, choosing another target commands it.
    void padStep() {
        pad_.StepTarget(pick(2) == 0 ? 1 : -1);
        if (padDeadmanHeld_) {
            noteOwnPadTarget();
            pressed(padTargetUnits());
        }
    }
    void padPlug() {
        padPlugged_ = !padPlugged_;
        if (padPlugged_) {
            pad_.Attached(kPadName);
        } else {
            padDeadmanHeld_ = false;
            pad_.Detached();
        }
    }
    // What the operator and the controller do: its dead-man, stick and D-pad, its cable, and
    // its reads stalling for a while.
    void padActs() {
        const std::vector<std::pair<const char*, std::function<void()>>> acts = {
            {"pad dead-man", [&] { padDeadman(); }},
            {"pad stick", [&] { padStick(); }},
            {"pad stick", [&] { padStick(); }},
            {"pad D-pad", [&] { padStep(); }},
            {"pad unplugged or plugged in", [&] { padPlug(); }},
            {"pad reads stall", [&] { padStalledUntil_ = elapsed_ + milliseconds(pick(800)); }},
        };
        const auto& act = acts[static_cast<std::size_t>(pick(static_cast<int>(acts.size())))];
        note(act.first);
        act.second();
    }
    // Short of the stick's full travel: a speed of its own, whatever the Speed.
    void padStick() {
        static const float kDeflections[] = {-0.95f, -0.6f, -0.1f, 0.0f, 0.3f, 0.7f, 0.95f};
        pad_.StickMoved(kDeflections[pick(static_cast<int>(std::size(kDeflections)))]);
    }

    // --- what the operator does ---

    void pressed(const std::vector<int>& commanded) {
        // A press permits movement again but does not pay off an owed stop: a lost unit that
        // returns still has to get Stop first.
        for (int unit : commanded) {
            book_.stoppedSincePress[static_cast<std::size_t>(unit)] = false;
        }
    }
    std::vector<int> everyUnit() const { return {0, 1, 2, 3}; }

    // A press may join the Stops the unit has not answered with no order after them: their
    // replies answer the press too.
    void stopPressed(const std::vector<int>& addressed) {
        for (int unit : addressed) {
            if (unit < kUnits) {
                book_.stoppedSincePress[unit] = true;
                book_.owed[unit] = true;
                ++book_.stopPresses[unit];
                for (TakenStop* stop : stopsSinceLastOrder(unit)) {
                    stop->answers = book_.stopPresses[unit];
                }
            }
        }
    }
    std::vector<int> addressedNow() const {
        return harness_.context.orders.addressed(harness_.context.unitTable);
    }

    void randomStep() {
        switch (pick(7)) {
            case 0:
            case 1:
                operatorPresses();
                break;
            case 5:
                cueAction();
                break;
            case 2:
                operatorStops();
                break;
            case 6:
                stopFlood();
                break;
            case 3:
                unitsMisbehave();
                break;
            case 4:
                padActs();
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
                 syncPressed_ = true;
                 all([&] {
                     browse_.sync().setMasterUnit(unit);
                     browse_.sync().Sync();
                 });
             }},
            {"Sync Browse",
             [&] {
                 syncPressed_ = true;
                 all([&] { browse_.sync().SyncBrowse(); });
             }},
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
            case TakeNeed::CueGo:
                return runState == run_state::kGotoReady;
            case TakeNeed::Reporting:
                return true;
            case TakeNeed::Browse:
                break;
        }
        return runState < run_state::kGotoReady || runState == run_state::kBrowsing;
    }
    // Why a unit in the take was not ready for `need` at the press, if one was not.
    std::optional<std::string> takeNotReady(TakeNeed need) const {
        return unitNotReady(need, harness_.context.unitTable.unitsInTake());
    }
    std::optional<std::string> unitNotReady(TakeNeed need, const std::vector<int>& units) const {
        const ConsoleContext& context = harness_.context;
        for (int unit : units) {
            const UnitSlot& slot = context.unitTable.units[unit];
            const auto last = lastPollAnswer_[unit];
            const bool fresh = last && harness_.clock.now() - *last <=
                                           kPollPeriod + context.link(unit).replyTimeout;
            if (!context.unitTable.isConnected(unit) || slot.runState == kRunStateNotPolled ||
                !context.link(unit).isUp() || slot.notAnswering || !fresh || book_.owed[unit] ||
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

    // --- the cues ---

    void cueAction() {
        switch (pick(7)) {
            case 0:
                note("Record");
                return recordCue();
            case 1:
                return cuePress(false);
            case 2:
            case 3:
                return cuePress(true);
            case 4:
                note("cue edited");
                return editCue();
            case 5:
                // A stop before anything polls again, then GO of the cue played.
                operatorStops();
                return cuePress(true, playedIndex());
            default:
                note("show file opened");
                return openCues();
        }
    }

    // A cue of random targets for some of the units.
    Cue randomCue(int number) {
        Cue cue;
        cue.number = CueNumber::FromThousandths(std::int64_t{number} * 500);
        for (int unit = 0; unit < kUnits; ++unit) {
            if (pick(3) != 0) {
                cue.targets[static_cast<std::size_t>(unit)] = static_cast<float>(pick(40)) * 0.5f;
            }
        }
        return cue;
    }
    // A show file opened: a new list, whatever plays.
    void openCues() {
        std::vector<Cue> cues;
        const int count = 1 + pick(4);
        for (int number = 1; number <= count; ++number) {
            cues.push_back(randomCue(number));
        }
        cues_.list().assign(cues);
        cues_.Select(pick(count));
    }
    void recordCue() {
        const Recording recording = cues_.Record();
        if (recording.cue) {
            const int at = cues_.selected().value_or(cues_.list().size() - 1) + 1;
            cues_.list().insert(at, *recording.cue);
        }
    }
    // A target changed, a cue renumbered, moved or deleted.
    void editCue() {
        if (cues_.list().empty()) {
            return;
        }
        const int index = pick(cues_.list().size());
        Cue cue = cues_.list().at(index);
        switch (pick(4)) {
            case 0:
                cue.targets[static_cast<std::size_t>(anyUnit())] = static_cast<float>(pick(40));
                cues_.list().replace(index, cue);
                break;
            case 1:
                cue.targets[static_cast<std::size_t>(anyUnit())].reset();
                cues_.list().replace(index, cue);
                break;
            case 2:
                cues_.list().move(index, pick(cues_.list().size()));
                break;
            default:
                cues_.list().remove(index);
                cues_.Select(std::nullopt);
                break;
        }
    }
    std::vector<int> unitsInTakeOf(const Cue& cue) const {
        std::vector<int> units;
        for (int unit : cue.units()) {
            if (harness_.context.unitTable.units[unit].inTake) {
                units.push_back(unit);
            }
        }
        return units;
    }
    // A Load or a GO of a random cue, the next or any other (going back): what the press writes
    // goes only to the cue's units, each its own target, and a GO of a cue loaded before a stop
    // of one of its units sends that unit no Goto.
    std::optional<int> playedIndex() const {
        return cues_.played() ? cues_.list().indexOf(cues_.played()->cue.number) : std::nullopt;
    }
    void cuePress(bool go, std::optional<int> chosen = std::nullopt) {
        if (cues_.list().empty()) {
            return;
        }
        const int index = chosen.value_or(pick(cues_.list().size()));
        const Cue cue = cues_.list().at(index);
        const std::vector<int> units = unitsInTakeOf(cue);
        const bool loadedBefore = cues_.played() && cues_.played()->cue == cue &&
                                  cues_.played()->state == CueState::Loaded;
        const std::array<std::uint64_t, kUnits> stopsBefore = book_.stopPresses;
        const std::size_t sentBefore = net_.sent.size();
        const std::optional<PlayedCue> playedBefore = cues_.played();
        note(FormatBounded("%s %s", CueTitle(cue).c_str(), go ? "GO" : "Load"));
        pressed(units);
        if (go) {
            cues_.Go(index);
        } else {
            cues_.Load(index);
        }
        for (std::size_t i = sentBefore; i < net_.sent.size(); ++i) {
            checkCueOrder(cue, units, loadedBefore, net_.sent[i].unit, net_.sent[i].frame);
        }
        if (cues_.played() && cues_.played()->state != CueState::Stopped &&
            (!playedBefore || !loadedBefore)) {
            stopsAtLoad_ = stopsBefore;
        }
    }
    void checkCueOrder(const Cue& cue, const std::vector<int>& units, bool loadedBefore, int unit,
                       const CommandFrame& request) {
        if (!IsOrderToMove(request)) {
            return;
        }
        const std::string sent = test_support::CommandName(request.major, request.minor);
        if (std::find(units.begin(), units.end(), unit) == units.end()) {
            violated(FormatBounded("Tarlo %d, not in %s, was sent %s by it", unit + 1,
                                   CueTitle(cue).c_str(), sent.c_str()));
            return;
        }
        const float target = *cue.targets[static_cast<std::size_t>(unit)];
        if (Is(request, protocol::command_code::kGotoFrame) && request.values[0] != target) {
            violated(FormatBounded("Tarlo %d was sent GotoFrame(%g) by %s, whose target is %g",
                                   unit + 1, static_cast<double>(request.values[0]),
                                   CueTitle(cue).c_str(), static_cast<double>(target)));
        }
        if (Is(request, protocol::command_code::kGoto) && loadedBefore &&
            book_.stopPresses[unit] != stopsAtLoad_[unit]) {
            violated(FormatBounded("Tarlo %d was sent the Goto of %s after a stop since its Load",
                                   unit + 1, CueTitle(cue).c_str()));
        }
    }
    // The moment a cue goes, every unit of it is ready for its GO, as the units showed it.
    void cueChanged() {
        const std::optional<PlayedCue>& played = cues_.played();
        if (!played || played->state != CueState::Running || played->goAt == lastGoAt_) {
            return;
        }
        lastGoAt_ = played->goAt;
        if (const std::optional<std::string> notReady =
                unitNotReady(TakeNeed::CueGo, played->units)) {
            violated(FormatBounded("%s went while %s", CueTitle(played->cue).c_str(),
                                   notReady->c_str()));
        }
        for (int unit : played->units) {
            if (book_.stopPresses[unit] != stopsAtLoad_[unit]) {
                violated(FormatBounded("%s went after a stop of Tarlo %d since its Load",
                                       CueTitle(played->cue).c_str(), unit + 1));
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
            {"pad stop button", [&] { pad_.StopPressed(kPadName); }},
        };
        const std::array<int, kUnits> stopsBefore = stopsWritten_;
        if (pick(3) == 0) {
            note(FormatBounded("Stop unit %d", unit + 1));
            const std::vector<int> addressed = addressedChecked();
            if (std::find(addressed.begin(), addressed.end(), unit) != addressed.end()) {
                stopPressed({unit});
            }
            const std::vector<int> held = heldOutOfTheTake(unit);
            pressingStop_ = true;
            control_.StopUnit(unit);
            pressingStop_ = false;
            checkStopReachedUnitsOutOfTheTake(held, stopsBefore);
            return;
        }
        const auto& stop = stops[static_cast<std::size_t>(pick(static_cast<int>(stops.size())))];
        note(stop.first);
        stopPressed(addressedChecked());
        const std::vector<int> held = heldOutOfTheTake(std::nullopt);
        pressingStop_ = true;
        stop.second();
        syncPressed_ = false;
        pressingStop_ = false;
        checkStopReachedUnitsOutOfTheTake(held, stopsBefore);
        if (!takes_.takesUnderWay().empty()) {
            violated(FormatBounded("take %d is still under way after %s",
                                   takes_.takesUnderWay().front().number, stop.first));
        }
    }

    // A remote surface pressing one stop again and again, of every unit or of one: between some
    // presses a turn of the event loop (the units' replies come in) or a tick of the timers.
    void stopFlood() {
        const int presses = 2 + pick(60);
        const bool ofOneUnit = pick(3) == 0;
        const int unit = anyUnit();
        note(FormatBounded("stop flood of %d presses (%s)", presses,
                           ofOneUnit ? FormatBounded("unit %d", unit + 1).c_str() : "every unit"));
        for (std::deque<TakenStop>& stops : book_.stopsTaken) {
            for (TakenStop& stop : stops) {
                stop.byFlood = false;
            }
        }
        flooding_ = true;
        for (int press = 0; press < presses && violations.empty(); ++press) {
            floodPress(ofOneUnit ? std::optional<int>(unit) : std::nullopt);
            betweenFloodPresses();
        }
        flooding_ = false;
    }
    void floodPress(std::optional<int> unit) {
        const std::vector<int> addressed = addressedChecked();
        const std::array<int, kUnits> stopsBefore = stopsWritten_;
        const std::vector<int> held = heldOutOfTheTake(unit);
        pressingStop_ = true;
        if (unit) {
            if (std::find(addressed.begin(), addressed.end(), *unit) != addressed.end()) {
                stopPressed({*unit});
            }
            harness_.supervisor.StopUnits({*unit}, "Stop Tarlo (OSC from 10.0.0.9:9000)");
        } else {
            stopPressed(addressed);
            harness_.supervisor.StopKeyPressed("Stop (OSC /orvanta/stop from 10.0.0.9)");
        }
        pressingStop_ = false;
        checkStopReachedUnitsOutOfTheTake(held, stopsBefore);
    }
    void betweenFloodPresses() {
        switch (pick(8)) {
            case 0:
                harness_.clock.advance(milliseconds(0));
                break;
            case 1:
                timePasses(milliseconds(25));
                break;
            default:
                break;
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
            if (elapsed_ >= padStalledUntil_) {
                pad_.Read();
            }
            // As the main window dispatches it: the controller's jog first.
            fireDue(harness_.mainTimers, kJogRepeatTimerId, [&] {
                pad_.onTimer(kJogRepeatTimerId);
                harness_.supervisor.onTimer(kJogRepeatTimerId);
            });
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
    // A stop is being pressed, one of a flood's presses among them.
    bool pressingStop_ = false;
    bool flooding_ = false;
    // The unit a per-unit press commands while it is made, and the held jog of unit 2: those
    // may command a unit out of the take.
    std::optional<int> unitPressed_;
    bool jogUnit1Held_ = false;
    // The controller as the operator handles it; the units it has jogged alone since the
    // dead-man's press; a Sync or Sync Browse pressed since the last stop of everything.
    bool padDeadmanHeld_ = false;
    bool padPlugged_ = true;
    milliseconds padStalledUntil_{0};
    std::set<int> padUnits_;
    bool syncPressed_ = false;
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
    PadJog pad_{harness_.context,     harness_.supervisor, harness_.mainTimers,
                browse_.operations(), browse_.jogTarget(), 0.15f};
    CuePlayer cues_{harness_.context, harness_.supervisor};
    // The stops pressed for each unit when the cue played last was loaded, and when it last went.
    std::array<std::uint64_t, kUnits> stopsAtLoad_{};
    std::array<float, kUnits> gotoTargets_{};
    Scheduler::Clock::time_point lastGoAt_{};
    Broadcast<int>::Subscription cueChanges_;
    KeptTakes kept_;
    TakeLog takes_{harness_.context, harness_.supervisor, &kept_};
    MachineState bar_{harness_.context};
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

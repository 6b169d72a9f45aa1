// Plays a fuzz input as a session between the console and units that misbehave in every way
// the input can say. Step by step, front to back, the input chooses what the console does (the
// status poll, catalogue commands sent in each of the ways the console sends them and raw
// exchanges of its own, jog presses and the jog repeat, the stop and speed keys, disconnecting
// and opening units, the Step page's Execute, Resume, ticks and stops, the Browse page's sync
// and its ticks), what a unit sends (a reply of any shape to its oldest request, bytes no
// request asked for, what it queued in pieces of any size) or that it closes, how much time
// passes on the console's clock (reply bounds, the silence limit, the connect bound), and which
// message box the operator closes. Every exchange the fuzzer starts itself is checked against
// what crossed its unit's wire (see ExchangeCheck), every request written against the stops
// pressed, and after every step the whole console is: its links against the framing rules, the
// "Lost" marks, the unit table and the stops owed (see ConsoleCheck).

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <numeric>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/task.h"
#include "base/task_scope.h"
#include "console/console_context.h"
#include "console/jog_repeat.h"
#include "console/unit_supervisor.h"
#include "fuzz/byte_source.h"
#include "fuzz/console_check.h"
#include "fuzz/exchange_check.h"
#include "fuzz/fuzzed_unit_network.h"
#include "fuzz/held_box_reporter.h"
#include "fuzz/unit_wire.h"
#include "pages/browse/browse_sync.h"
#include "pages/step/step_display.h"
#include "pages/step/step_sequencer.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/manual_timer_service.h"
#include "tests/support/recording_unit_strip_view.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"

namespace orvanta::fuzz {
namespace {

constexpr int kMaxSteps = 256;
// Units 0..3 may be opened before the first step; any unit can be opened later.
constexpr int kUnitsAtStart = 4;
// Catalogue commands go to units 0..10: unit 10 is an illegal destination.
constexpr int kCatalogueUnits = kUnitCount + 1;
// Raw exchanges go to a unit 0..9 or, for a pick from here up, to that illegal index itself.
constexpr std::uint16_t kFirstIllegalPick = 0xFF00;
// A piece byte that leaves everything the unit queued where it is (0 sends all of it).
constexpr std::uint8_t kKeepQueued = 0xFF;

using CatalogueRequest = command::Request (*)(ByteSource& input);

const std::array<CatalogueRequest, 16> kCatalogue = {
    [](ByteSource&) { return command::GetVersion(); },
    [](ByteSource&) { return command::Stop(); },
    [](ByteSource&) { return command::Shoot(); },
    [](ByteSource&) { return command::ForwardRun(); },
    [](ByteSource&) { return command::BackwardRun(); },
    [](ByteSource&) { return command::Goto(); },
    [](ByteSource&) { return command::BrowseMode(); },
    [](ByteSource&) { return command::Expose(); },
    [](ByteSource& in) { return command::GotoFrame(in.f32()); },
    [](ByteSource&) { return command::GetGotoTime(); },
    [](ByteSource&) { return command::GetStatus(); },
    [](ByteSource&) { return command::GetFrame(); },
    [](ByteSource&) { return command::GetMoveStart(); },
    [](ByteSource&) { return command::GetMoveEnd(); },
    [](ByteSource& in) { return command::SetSpeed(in.f32()); },
    [](ByteSource& in) {
        const std::uint16_t param = in.u16();
        return command::BrowseSpeed(param, in.f32());
    },
};

// How a catalogue command is sent, chosen by the same byte as the command (its value divided by
// the catalogue's size).
enum CatalogueWay : std::uint8_t {
    kSend,            // command::Send: an error reply raises its box
    kSendUnreported,  // command::SendUnreported: the caller tells the operator itself
    kWriteUntilLost,  // command::Write awaited as long as the link lives, as a Stop's reply is
    kCatalogueWays,
};

// One step of the session, chosen by a byte.
enum SessionStep : std::uint8_t {
    // What the console does.
    kStatusPoll,
    kCatalogueCommand,
    kRawExchange,
    kJogRepeat,
    kStopKey,
    kSpeedKey,
    kDisconnect,
    kOpen,
    kStepPage,
    kBrowsePage,
    // What a unit does.
    kUnitReplies,
    kFirstWorldStep = kUnitReplies,
    kUnitSendsUnasked,
    kUnitSendsQueued,
    kUnitCloses,
    // Time, and the operator's boxes.
    kTimePasses,
    kBoxClosed,
    kSteps,
};

enum StepPageAction : std::uint8_t {
    kExecute,
    kForwardStep,
    kStepTick,
    kStepStop,
    kStepCancel,
    kResume,
    kStepPageActions,
};

enum JogAction : std::uint8_t {
    kPressJog,     // a jog control is pressed: a target and a speed, and the first round
    kJogRoundDue,  // the jog repeat's timer fires
    kJogActions,
};

enum BrowsePageAction : std::uint8_t {
    kSync,
    kSyncBrowse,
    kSyncTick,
    kFollowPass,
    kChooseMaster,
    kSyncStop,
    kBrowsePageActions,
};

// The Step page's view of the sequencer's progress: nothing to see here.
class UnseenStepDisplay : public StepDisplay {
public:
    void setStepStatus(std::string_view) override {}
    void showFramePosition(int) override {}
    void showProgress(std::string_view) override {}
    void offerResume(std::optional<int>) override {}
    void uncheckContinuous() override {}
    bool windowCreated() const override { return true; }
};

// An exchange the fuzzer started, until its caller has its result.
struct CheckedExchange {
    ExchangeCheck check;
    bool finished = false;
};

// 0..1990 ms in steps of 10, then 2 s to 13 s in steps of 200 ms.
std::chrono::milliseconds TimeStep(std::uint8_t code) {
    constexpr int kFineSteps = 200;
    return std::chrono::milliseconds(code < kFineSteps ? code * 10
                                                       : 2000 + (code - kFineSteps) * 200);
}

class ConsoleUnderFuzz {
public:
    explicit ConsoleUnderFuzz(ByteSource& input) : input_(input) {
        network_.linkIsOn = [this](const UnitWire& wire) {
            const UnitLink& link = context_.link(wire.unit());
            return link.isUp() && link.socketHandle() == wire.handle();
        };
        network_.requestWritten = [this](const UnitWire& wire, const FrameBytes& request) {
            consoleCheck_.verifyRequestWritten(wire, request);
        };
    }

    void play() {
        openUnitsAtStart();
        eventLoopComesBack();
        verifyAfterStep();
        for (int step = 0; step < kMaxSteps && !input_.empty(); ++step) {
            runStep();
            verifyAfterStep();
        }
    }

private:
    void openUnitsAtStart() {
        const std::uint8_t layout = input_.byte();
        for (int unit = 0; unit < kUnitsAtStart; ++unit) {
            if ((layout >> unit) & 1) {
                open(unit);
            }
        }
    }

    int unitFromInput() { return input_.byte() % kUnitCount; }

    static std::vector<int> EveryUnit() {
        std::vector<int> units(kUnitCount);
        std::iota(units.begin(), units.end(), 0);
        return units;
    }

    // Each step is one event; the event loop then runs what fell due at once (a loss a link
    // found inside its own write is told from there) before the next.
    void runStep() {
        const auto step = static_cast<SessionStep>(input_.byte() % kSteps);
        if (step < kFirstWorldStep) {
            runConsoleStep(step);
        } else {
            runWorldStep(step);
        }
        eventLoopComesBack();
    }

    void eventLoopComesBack() { clock_.advance(std::chrono::milliseconds(0)); }

    void runConsoleStep(SessionStep step) {
        switch (step) {
            case kStatusPoll:
                window_.onTimer(kStatusPollTimerId);
                break;
            case kCatalogueCommand:
                sendCatalogueCommand();
                break;
            case kRawExchange:
                sendRawExchange();
                break;
            case kJogRepeat:
                repeatJog();
                break;
            case kStopKey:
                pressStop([this] { window_.StopKeyPressed("Esc key"); });
                break;
            case kSpeedKey:
                consoleCheck_.pressing(EveryUnit());
                window_.StepSpeed(input_.byte() % 2 == 0 ? 1 : -1);
                break;
            case kDisconnect:
                disconnect(unitFromInput());
                break;
            case kOpen:
                open(unitFromInput());
                break;
            case kStepPage:
                useStepPage();
                break;
            default:
                useBrowsePage();
                break;
        }
    }

    // What the units, the clock and the operator do.
    void runWorldStep(SessionStep step) {
        switch (step) {
            case kUnitReplies:
                unitReplies(unitFromInput());
                break;
            case kUnitSendsUnasked:
                unitSendsUnasked(unitFromInput());
                break;
            case kUnitSendsQueued:
                unitSendsQueued(unitFromInput());
                break;
            case kUnitCloses:
                unitCloses(unitFromInput());
                break;
            case kTimePasses:
                clock_.advance(TimeStep(input_.byte()));
                break;
            default:
                closeBox();
                break;
        }
    }

    void sendCatalogueCommand() {
        const std::uint8_t pick = input_.byte();
        const CatalogueRequest build = kCatalogue[pick % kCatalogue.size()];
        const auto way = static_cast<CatalogueWay>(pick / kCatalogue.size() % kCatalogueWays);
        const int unit = input_.byte() % kCatalogueUnits;
        const command::Request request = build(input_);
        const ExchangeArgs args = RequestArgs(static_cast<std::uint16_t>(unit), request);
        pressingIfOrder(args);
        CheckedExchange& entry = startCheck(
            args.unit,
            ExchangeWay{way != kSendUnreported,
                        way == kWriteUntilLost ? ReplyWait::WhileLinkLives : ReplyWait::Bounded});
        checkTasks_.Spawn(checkCatalogueCommand(&entry, args, sendCatalogue(unit, request, way)));
    }

    Task<UnitReply> sendCatalogue(int unit, const command::Request& request, CatalogueWay way) {
        switch (way) {
            case kSendUnreported:
                return command::SendUnreported(context_, unit, request);
            case kWriteUntilLost:
                return AwaitReply(
                    context_, command::Write(context_, unit, request, ReplyWait::WhileLinkLives));
            default:
                return command::Send(context_, unit, request);
        }
    }

    Task<void> checkCatalogueCommand(CheckedExchange* entry, ExchangeArgs args,
                                     Task<UnitReply> exchange) {
        entry->check.verifySent(reporter_);
        entry->check.verifyRequest(args);
        const UnitReply result = co_await exchange;
        entry->check.verifyResult(result, reporter_, clock_.now());
        entry->finished = true;
    }

    // The fuzzer's own exchange is a press commanding its unit when it sends an order.
    void pressingIfOrder(const ExchangeArgs& args) {
        if (args.unit < kUnitCount && command::IsOrder({args.major, args.minor})) {
            consoleCheck_.pressing({args.unit});
        }
    }

    void sendRawExchange() {
        ExchangeArgs args;
        const std::uint16_t pick = input_.u16();
        args.unit = pick >= kFirstIllegalPick ? pick : pick % kUnitCount;
        args.major = input_.u16();
        args.minor = input_.u16();
        args.param = input_.u16();
        args.count = input_.byte();
        args.flag = input_.byte();
        args.values.resize(input_.byte() % (kFrameValueSlots + 1));
        for (float& value : args.values) {
            value = input_.f32();
        }
        pressingIfOrder(args);
        CheckedExchange& entry = startCheck(args.unit, ExchangeWay{});
        checkTasks_.Spawn(checkRawExchange(&entry, std::move(args)));
    }

    Task<void> checkRawExchange(CheckedExchange* entry, ExchangeArgs args) {
        std::vector<float> values = args.values;
        Task<UnitReply> exchange = ApiExchange(context_, args.unit, args.major, args.minor,
                                               args.param, values, args.count, args.flag);
        entry->check.verifySent(reporter_);
        entry->check.verifyRequest(args);
        const UnitReply result = co_await exchange;
        const bool ownReply = entry->check.verifyResult(result, reporter_, clock_.now());
        entry->check.verifyCopyBack(result, ownReply, args, values);
        entry->finished = true;
    }

    // Taken before the exchange starts: it writes its request at once.
    CheckedExchange& startCheck(std::uint16_t unit, ExchangeWay way) {
        checks_.push_back(CheckedExchange{ExchangeCheck(context_, network_, unit, way)});
        return checks_.back();
    }

    // A press takes the ticket of the hold, as a jog control does; the repeat goes on with it,
    // also after a stop, when it must send nothing more.
    void repeatJog() {
        if (input_.byte() % kJogActions == kPressJog) {
            context_.jogTarget = static_cast<std::int8_t>(input_.byte());
            context_.jogSpeed = input_.f32();
            consoleCheck_.pressing(JogTargetUnits(context_.jogTarget));
            context_.jogTicket.emplace(context_.orders);
        }
        window_.onTimer(kJogRepeatTimerId);
    }

    static std::vector<int> JogTargetUnits(std::int32_t target) {
        if (target == kAllUnitsTarget) {
            return EveryUnit();
        }
        return target >= 0 && target < kUnitCount ? std::vector<int>{target} : std::vector<int>{};
    }

    void pressStop(const std::function<void()>& press) {
        consoleCheck_.stopPressing();
        press();
        consoleCheck_.verifyStopDelivered();
    }

    // The link's connection, let go on purpose, may be given up for no other reason.
    void letGoOfLink(int unit) {
        if (UnitWire* wire = network_.wireOf(context_.link(unit).socketHandle())) {
            wire->letGoByConsole();
        }
    }

    void disconnect(int unit) {
        letGoOfLink(unit);
        window_.DisconnectUnit(unit);
    }

    void open(int unit) {
        letGoOfLink(unit);
        UnitDestination destination;
        destination.address =
            FuzzedUnitNetwork::kFirstUnitAddress + static_cast<std::uint32_t>(unit);
        // The connect is answered, if at all, inside the Open.
        const std::size_t wiresBefore = network_.wires().size();
        window_.Open(unit, destination);
        network_.openedByOperator(wiresBefore);
    }

    void useStepPage() {
        switch (input_.byte() % kStepPageActions) {
            case kExecute:
                setUpMove();
                consoleCheck_.pressing(EveryUnit());
                sequencer_.StartStepping();
                break;
            case kForwardStep:
                // Goes on with the run's own press: a unit stopped since is sent nothing.
                sequencer_.ForwardStep();
                break;
            case kStepTick:
                sequencer_.onTimer(kStepTimerId);
                break;
            case kStepStop:
                pressStop([this] { sequencer_.StopStepping(); });
                break;
            case kStepCancel:
                sequencer_.CancelStepping();
                break;
            default:
                consoleCheck_.pressing(EveryUnit());
                sequencer_.ResumeStepping();
                break;
        }
    }

    // A move of one to four frames; the take, continuous mode, pause and camera units as the
    // input says.
    void setUpMove() {
        StepSettings& settings = sequencer_.settings();
        const std::uint8_t shape = input_.byte();
        settings.moveStart = 0.0f;
        settings.moveEnd = static_cast<float>(1 + shape % 4);
        settings.framesPerTake = static_cast<float>(1 + (shape >> 2) % 2);
        settings.framesPerStep = 1.0f;
        settings.continuous = (shape >> 3) & 1;
        settings.pauseBeforeTake = ((shape >> 4) & 1) != 0 ? 0.25f : 0.0f;
        const std::uint16_t cameras = input_.u16();
        for (int unit = 0; unit < kUnitCount; ++unit) {
            settings.hasCamera[unit] = (cameras >> unit) & 1;
        }
    }

    void useBrowsePage() {
        switch (input_.byte() % kBrowsePageActions) {
            case kSync:
                consoleCheck_.pressing(EveryUnit());
                sync_.Sync();
                break;
            case kSyncBrowse:
                consoleCheck_.pressing(EveryUnit());
                sync_.SyncBrowse();
                break;
            case kSyncTick:
                sync_.onTimer(kSyncTimerId);
                break;
            case kFollowPass:
                sync_.onTimer(kFollowTimerId);
                break;
            case kChooseMaster:
                sync_.setMasterUnit(unitFromInput());
                break;
            default:
                pressStop([this] { sync_.StopAll(); });
                break;
        }
    }

    void unitReplies(int unit) {
        if (UnitWire* wire = network_.latestWire(unit)) {
            network_.queueReply(*wire);
            sendPiece(*wire);
        }
    }

    void unitSendsUnasked(int unit) {
        if (UnitWire* wire = network_.latestWire(unit)) {
            network_.queueUnasked(*wire);
            sendPiece(*wire);
        }
    }

    void unitSendsQueued(int unit) {
        if (UnitWire* wire = network_.latestWire(unit)) {
            sendPiece(*wire);
        }
    }

    // The piece byte: how many of the queued bytes go out now.
    void sendPiece(UnitWire& wire) {
        const std::uint8_t piece = input_.byte();
        if (piece != kKeepQueued) {
            network_.sendQueued(wire, piece);
        }
    }

    void unitCloses(int unit) {
        if (UnitWire* wire = network_.latestWire(unit)) {
            network_.close(*wire, input_.byte() % 2 == 0 ? 0 : wsa_error::kConnectionReset);
        }
    }

    void closeBox() {
        if (reporter_.openBoxes() > 0) {
            reporter_.closeBox(input_.byte() % reporter_.openBoxes());
        }
    }

    void verifyAfterStep() {
        const TimePoint now = clock_.now();
        std::erase_if(checks_, [](const CheckedExchange& entry) { return entry.finished; });
        for (const CheckedExchange& entry : checks_) {
            entry.check.verifyWaiting(now);
        }
        consoleCheck_.verify(now);
    }

    ByteSource& input_;
    test_support::ManualScheduler clock_;
    FuzzedUnitNetwork network_{input_, clock_};
    HeldBoxReporter reporter_;
    ConsoleContext context_{network_, clock_, reporter_};
    test_support::RecordingUnitStripView view_;
    test_support::ManualTimerService windowTimers_;
    UnitSupervisor window_{context_, view_, windowTimers_};
    UnseenStepDisplay stepDisplay_;
    test_support::ManualTimerService stepTimers_;
    StepSequencer sequencer_{context_, window_, stepTimers_, stepDisplay_};
    test_support::ManualTimerService browseTimers_;
    BrowseSync sync_{context_, window_, browseTimers_};

    ConsoleCheck consoleCheck_{context_, network_, view_, reporter_};
    std::list<CheckedExchange> checks_;
    // Last: the checking tasks go before everything they look at.
    TaskScope checkTasks_;
};

}  // namespace
}  // namespace orvanta::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvanta::fuzz::ByteSource input(std::span(data, size));
    orvanta::fuzz::ConsoleUnderFuzz(input).play();
    return 0;
}

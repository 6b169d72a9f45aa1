// Plays a fuzz input through the console's exchange as everything the units send back: which
// units have connections, which operations the console runs (the status poll, catalogue
// commands, raw exchanges, the stop and speed keys, the jog repeat, disconnecting and
// reopening), how each receive is cut and what bytes arrive. Message boxes run further timer
// work nested inside them. Every exchange is checked against what crossed the wire (see
// ExchangeCheck); after each operation every connected unit whose connection broke must show
// "Lost".

#include <array>
#include <chrono>
#include <cstdint>
#include <span>

#include "console/console_context.h"
#include "console/jog_repeat.h"
#include "console/unit_supervisor.h"
#include "fuzz/byte_source.h"
#include "fuzz/exchange_check.h"
#include "fuzz/fuzz_require.h"
#include "fuzz/fuzzed_peer_layer.h"
#include "fuzz/nesting_reporter.h"
#include "tests/support/manual_timer_service.h"
#include "tests/support/recording_unit_strip_view.h"
#include "unitlink/api_exchange.h"
#include "unitlink/command_catalogue.h"
#include "unitlink/open_unit.h"

namespace orvanta::fuzz {
namespace {

// Long enough never to expire on a slow machine: the layer answers at once, and an expiry
// still reads as the broken connection it is.
constexpr std::chrono::milliseconds kReplyBound{10000};
constexpr int kMaxOperations = 64;
// Units 0..3 may start with a connection; any unit can be reopened later.
constexpr int kUnitsAtStart = 4;
// Catalogue commands go to units 0..10: unit 10 is an illegal destination.
constexpr int kCatalogueUnits = kUnitCount + 1;
// Raw exchanges go to a unit 0..9 or, for a pick from here up, to that illegal index itself.
constexpr std::uint16_t kFirstIllegalPick = 0xFF00;

using CatalogueCall = CommandFrame (*)(ConsoleContext&, int unit, ByteSource& input);

const std::array<CatalogueCall, 16> kCatalogue = {
    [](ConsoleContext& c, int u, ByteSource&) { return command::GetVersion(c, u); },
    [](ConsoleContext& c, int u, ByteSource&) { return command::Stop(c, u); },
    [](ConsoleContext& c, int u, ByteSource&) { return command::Shoot(c, u); },
    [](ConsoleContext& c, int u, ByteSource&) { return command::ForwardRun(c, u); },
    [](ConsoleContext& c, int u, ByteSource&) { return command::BackwardRun(c, u); },
    [](ConsoleContext& c, int u, ByteSource&) { return command::Goto(c, u); },
    [](ConsoleContext& c, int u, ByteSource&) { return command::BrowseMode(c, u); },
    [](ConsoleContext& c, int u, ByteSource&) { return command::Expose(c, u); },
    [](ConsoleContext& c, int u, ByteSource& in) { return command::GotoFrame(c, u, in.f32()); },
    [](ConsoleContext& c, int u, ByteSource&) { return command::GetGotoTime(c, u); },
    [](ConsoleContext& c, int u, ByteSource&) { return command::GetStatus(c, u); },
    [](ConsoleContext& c, int u, ByteSource&) { return command::GetFrame(c, u); },
    [](ConsoleContext& c, int u, ByteSource&) { return command::GetMoveStart(c, u); },
    [](ConsoleContext& c, int u, ByteSource&) { return command::GetMoveEnd(c, u); },
    [](ConsoleContext& c, int u, ByteSource& in) { return command::SetSpeed(c, u, in.f32()); },
    [](ConsoleContext& c, int u, ByteSource& in) {
        const std::uint16_t param = in.u16();
        return command::BrowseSpeed(c, u, param, in.f32());
    },
};

// What the console does; the first ones are timer work, which also runs inside message boxes.
enum Operation : std::uint8_t {
    kStatusPoll,
    kCatalogueCommand,
    kRawExchange,
    kJogRepeat,
    kTimerOperations,
    kStopKey = kTimerOperations,
    kSpeedKey,
    kDisconnect,
    kReopen,
    kOperations,
};

class ConsoleUnderFuzz {
public:
    explicit ConsoleUnderFuzz(ByteSource& input) : input_(input) {
        context_.replyTimeout = kReplyBound;
        reporter_.whileBoxOpen = [this] { runOperation(kTimerOperations); };
    }

    void play() {
        connectUnitsAtStart();
        for (int i = 0; i < kMaxOperations && !input_.empty(); ++i) {
            runOperation(kOperations);
            verifyBrokenUnitsShowLost();
        }
    }

private:
    // Two bits per unit: no connection, an open one, or a socket left by a failed Open.
    void connectUnitsAtStart() {
        const std::uint8_t layout = input_.byte();
        for (int unit = 0; unit < kUnitsAtStart; ++unit) {
            const int kind = (layout >> (2 * unit)) & 3;
            if (kind == 1 || kind == 3) {
                reopen(unit);
            } else if (kind == 2) {
                context_.unitTable.units[unit].socket = layer_.createTcpSocket();
            }
        }
    }

    void runOperation(std::uint8_t operationCount) {
        switch (input_.byte() % operationCount) {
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
                window_.StopEverything();
                break;
            case kSpeedKey:
                window_.StepSpeed(input_.byte() % 2 == 0 ? 1 : -1);
                break;
            case kDisconnect:
                window_.DisconnectUnit(input_.byte() % kUnitCount);
                break;
            case kReopen:
                reopen(input_.byte() % kUnitCount);
                break;
        }
    }

    void sendCatalogueCommand() {
        const CatalogueCall call = kCatalogue[input_.byte() % kCatalogue.size()];
        const int unit = input_.byte() % kCatalogueUnits;
        const ExchangeCheck check(context_, layer_, reporter_, static_cast<std::uint16_t>(unit));
        check.verify(call(context_, unit, input_));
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
        std::vector<float> values = args.values;
        const ExchangeCheck check(context_, layer_, reporter_, args.unit);
        const CommandFrame reply = ApiExchange(context_, args.unit, args.major, args.minor,
                                               args.param, values, args.count, args.flag);
        check.verify(reply, args, values);
    }

    void repeatJog() {
        context_.jogTarget = static_cast<std::int8_t>(input_.byte());
        context_.jogSpeed = input_.f32();
        timers_.start(kJogRepeatTimerId, kJogRepeatPeriodMs);
        window_.onTimer(kJogRepeatTimerId);
    }

    // As the Connection page's Open button does it, version check included.
    void reopen(int unit) {
        UnitDestination destination;
        destination.address = kLocalAddress;
        OpenUnit(context_, window_, unit, destination);
    }

    void verifyBrokenUnitsShowLost() const {
        for (int unit = 0; unit < kUnitCount; ++unit) {
            const UnitSlot& slot = context_.unitTable.units[unit];
            if (context_.unitTable.isConnected(unit) && layer_.isShut(slot.socket)) {
                Require(view_.connectButtons[unit] == "Lost",
                        "a connected unit whose connection broke shows Lost");
            }
        }
    }

    ByteSource& input_;
    FuzzedPeerLayer layer_{input_, kReplyBound};
    NestingReporter reporter_;
    ConsoleContext context_{layer_, reporter_};
    testing::RecordingUnitStripView view_;
    testing::ManualTimerService timers_;
    UnitSupervisor window_{context_, view_, timers_};
};

}  // namespace
}  // namespace orvanta::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvanta::fuzz::ByteSource input(std::span(data, size));
    orvanta::fuzz::ConsoleUnderFuzz(input).play();
    return 0;
}

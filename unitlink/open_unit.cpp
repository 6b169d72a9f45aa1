#include "unitlink/open_unit.h"

#include <memory>
#include <optional>

#include "base/completion.h"
#include "base/text_helpers.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

struct NameFound {
    std::optional<HostEntry> host;
    std::uint32_t error = 0;
};

struct AddressNamed {
    std::optional<std::string> name;
    std::uint32_t error = 0;
};

Task<NameFound> LookUpName(UnitNetwork* network, std::string name) {
    Completion<NameFound> found;
    const auto lookup = network->lookUpName(
        name, [done = found.resolver()](std::optional<HostEntry> host, std::uint32_t error) {
            done(NameFound{std::move(host), error});
        });
    co_return co_await found;
}

Task<AddressNamed> LookUpAddress(UnitNetwork* network, std::uint32_t address) {
    Completion<AddressNamed> named;
    const auto lookup = network->lookUpAddress(
        address, [done = named.resolver()](std::optional<std::string> name, std::uint32_t error) {
            done(AddressNamed{std::move(name), error});
        });
    co_return co_await named;
}

// 0 once connected, otherwise the Winsock error number; kTimedOut when the bound passed first.
Task<std::uint32_t> ConnectWithin(UnitSocket* socket, Scheduler* scheduler, std::uint32_t address,
                                  std::uint16_t port, std::chrono::milliseconds bound) {
    Completion<std::uint32_t> outcome;
    socket->connectTo(address, port,
                      [done = outcome.resolver()](std::uint32_t error) { done(error); });
    const TimerHandle timer =
        scheduler->callAfter(bound, [done = outcome.resolver()] { done(wsa_error::kTimedOut); });
    co_return co_await outcome;
}

// Where the unit is reached, and how the console names it there.
struct Destination {
    std::uint32_t address = 0;
    // What the connect button shows once connected.
    std::string buttonText;
    // How boxes about the unit name its host.
    std::string hostLabel;
};

class UnitOpener {
public:
    UnitOpener(LinkContext& context, ConnectionMarks& marks, int unit, UnitDestination destination,
               OpenOptions options)
        : context_(context),
          marks_(marks),
          unit_(unit),
          destination_(std::move(destination)),
          options_(std::move(options)),
          slot_(context.unitTable.units[unit]) {}

    Task<OpenOutcome> Open() {
        closeOldConnection();
        std::unique_ptr<UnitSocket> socket = context_.network.createSocket();
        if (auto machine = context_.network.localHostName()) {
            TracePrintf(context_.reporter, "This machine is %s\n", machine->c_str());
        }
        const std::optional<Destination> destination = co_await chooseDestination();
        if (!destination) {
            co_return OpenOutcome::Failed;
        }
        const bool connected = co_await connect(socket.get(), destination->address);
        if (!connected) {
            co_return OpenOutcome::Failed;
        }
        context_.link(unit_).attach(std::move(socket), destination->hostLabel);
        boxHost_ = destination->hostLabel;
        if (options_.kind == OpenKind::ByOperator) {
            markConnected(*destination);
        }
        const UnitReply version = co_await checkVersion();
        if (options_.kind == OpenKind::Reconnection) {
            if (!version.answered()) {
                context_.link(unit_).close();
                co_return Unanswered(version);
            }
            markConnected(*destination);
        }
        reportVersion(version);
        co_return version.answered() ? OpenOutcome::Reached : Unanswered(version);
    }

private:
    // Why the version request had no answer: its bound passed, or the link went first.
    static OpenOutcome Unanswered(const UnitReply& version) {
        return version.outcome == UnitReply::Outcome::Late ? OpenOutcome::NotAnswered
                                                           : OpenOutcome::LinkLost;
    }

    // A connect is an event of its own in the log, about its unit, wherever it happens.
    void markConnected(const Destination& destination) {
        marks_.MarkUnitConnected(unit_, destination.buttonText);
        context_.loggingReporter.showEvent(
            FormatBounded("Connected to Tarlo Api Server %d", unit_ + 1), unit_);
    }

    // An Open by the operator starts from a unit that is not connected; a reconnection keeps
    // the unit in the console (its operations still count it, its stops are kept for it).
    void closeOldConnection() {
        context_.link(unit_).close();
        if (options_.kind == OpenKind::ByOperator) {
            slot_.connected = 0;
        }
        marks_.SetConnectButtonText(unit_, "Connecting");
    }

    // The Open has failed: the connect button says how, and the unit is no longer being opened
    // while the failure's box is open.
    void markFailed(std::string_view buttonText) {
        marks_.SetConnectButtonText(unit_, buttonText);
        if (options_.failed) {
            options_.failed();
        }
    }

    // A failure's box, or for a reconnection in the background a line in the log: a unit that
    // stays away must not raise a box every few seconds. Either is about the unit, and its line
    // in the log says so.
    // Nothing waits for the box: the Open has ended when it opens.
    void tell(std::string text) {
        if (options_.kind == OpenKind::Reconnection) {
            context_.log.add(text, unit_);
            return;
        }
        BoxMessage box(std::move(text), BoxMessage::Kind::Warning,
                       UnitBoxTitle(context_.unitTable, unit_, boxHost_), unit_);
        box.group = FormatBounded("Open unit %d", unit_ + 1);
        ShowMessageBox(context_.reporter, box);
    }

    // The host name (Use name) or the dotted address the Open tries.
    std::string hostTried() const {
        if (destination_.local) {
            return DottedAddress(kLocalAddress);
        }
        return destination_.useName ? destination_.hostName : DottedAddress(destination_.address);
    }

    Task<std::optional<Destination>> chooseDestination() {
        if (destination_.local) {
            co_return co_await namedByReverseLookup(kLocalAddress);
        }
        if (destination_.useName) {
            co_return co_await resolveName();
        }
        co_return co_await namedByReverseLookup(destination_.address);
    }

    Task<std::optional<Destination>> resolveName() {
        const char* name = destination_.hostName.c_str();
        const NameFound found = co_await LookUpName(&context_.network, destination_.hostName);
        if (!found.host || found.host->addresses.empty()) {
            TracePrintf(context_.reporter, "Getting host by name %s failed\n", name);
            TraceSocketError(context_.reporter, found.error, "Getting host by name %s failed\n",
                             name);
            markFailed("Not Found");
            tell(FormatBounded("Tarlo Host not found on remote machine %s", name));
            tell("Not Found");
            co_return std::nullopt;
        }
        TracePrintf(context_.reporter, "Host is %s\n", found.host->officialName.c_str());
        co_return Destination{found.host->addresses.front(), destination_.hostName,
                              destination_.hostName};
    }

    // An address without a reverse name is still connected to: it is named by its dotted form.
    Task<std::optional<Destination>> namedByReverseLookup(std::uint32_t address) {
        const std::string dotted = DottedAddress(address);
        const AddressNamed named = co_await LookUpAddress(&context_.network, address);
        if (!named.name) {
            TraceSocketError(context_.reporter, named.error, "Getting host by address %s failed\n",
                             dotted.c_str());
            co_return Destination{address, dotted, dotted};
        }
        TracePrintf(context_.reporter, "Host is %s\n", named.name->c_str());
        co_return Destination{address, destination_.hostName, *named.name};
    }

    Task<bool> connect(UnitSocket* socket, std::uint32_t address) {
        const std::uint32_t error = co_await ConnectWithin(
            socket, &context_.scheduler, address, destination_.port, context_.connectTimeout);
        if (error == 0) {
            co_return true;
        }
        TraceSocketError(context_.reporter, error,
                         "Host name %s, port %d to Tarlo Api %d could not be connected, \n",
                         hostTried().c_str(), destination_.port, unit_ + 1);
        markFailed("Refused");
        tell("Connection Refused");
        co_return false;
    }

    // Whatever must reach the unit first (a stop owed to it) goes out right behind the version
    // request, before any other command can. A reconnection's error reply raises no box.
    Task<UnitReply> checkVersion() {
        PendingExchange version = command::Write(context_, unit_, command::GetVersion());
        version.reported = options_.kind == OpenKind::ByOperator;
        if (options_.versionSent) {
            options_.versionSent();
        }
        co_return co_await AwaitReply(context_, std::move(version));
    }

    void reportVersion(const UnitReply& reply) {
        const float version = reply.frame.values[0];
        if (reply.errorCode() != 0) {
            tell(FormatBounded("Api Connected but was closed by remote Tarlo code %d",
                               reply.errorCode()));
        } else if (version < protocol::kMinimumServerVersion) {
            tell(FormatBounded("Api Connected to old version %4.2f, should be at least %4.2f",
                               static_cast<double>(version),
                               static_cast<double>(protocol::kMinimumServerVersion)));
        }
    }

    LinkContext& context_;
    ConnectionMarks& marks_;
    const int unit_;
    const UnitDestination destination_;
    const OpenOptions options_;
    UnitSlot& slot_;
    // How its boxes name the unit's host: the host tried, and once connected the one reached,
    // as the exchange's boxes name it.
    std::string boxHost_ = hostTried();
};

Task<OpenOutcome> OpenWith(std::unique_ptr<UnitOpener> opener) {
    co_return co_await opener->Open();
}

}  // namespace

Task<OpenOutcome> OpenUnit(LinkContext& context, ConnectionMarks& marks, int unit,
                           UnitDestination destination, OpenOptions options) {
    return OpenWith(std::make_unique<UnitOpener>(context, marks, unit, std::move(destination),
                                                 std::move(options)));
}

}  // namespace orvanta

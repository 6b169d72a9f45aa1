#include "unitlink/open_unit.h"

#include <optional>

#include "base/text_helpers.h"
#include "unitlink/command_catalogue.h"

namespace orvanta {

namespace {

// The address's four bytes in network order read as a little-endian number, as the
// address-not-found box shows it.
std::uint32_t NetworkOrderReadLittleEndian(std::uint32_t address) {
    return ((address >> 24) & 0xFFu) | ((address >> 8) & 0xFF00u) | ((address << 8) & 0xFF0000u) |
           ((address << 24) & 0xFF000000u);
}

class UnitOpener {
public:
    UnitOpener(LinkContext& context, ConnectionMarks& mainWindow, int unit,
               const UnitDestination& destination)
        : context_(context),
          mainWindow_(mainWindow),
          unit_(unit),
          destination_(destination),
          slot_(context.unitTable.units[unit]) {}

    void Open() {
        closeOldSocket();
        if (!createSocket()) {
            return;
        }
        if (auto machine = context_.sockets.localHostName()) {
            TracePrintf(context_.reporter, "This machine is %s\n", machine->c_str());
        }
        const std::optional<std::uint32_t> address = chooseAddress();
        if (!address || !connect(*address)) {
            return;
        }
        mainWindow_.MarkUnitConnected(unit_, destination_.hostName);
        StatusPrintf(context_.reporter, "Connected to Tarlo Api Server %d", unit_ + 1);
        checkVersion();
    }

private:
    void closeOldSocket() {
        if (slot_.socket != kNoSocket) {
            context_.sockets.close(slot_.socket);
            slot_.socket = kNoSocket;
        }
        slot_.connected = 0;
        mainWindow_.SetConnectButtonText(unit_, "Connecting");
    }

    bool createSocket() {
        slot_.socket = context_.sockets.createTcpSocket();
        if (slot_.socket != kNoSocket) {
            return true;
        }
        TraceSocketError(context_.reporter, context_.sockets.lastError(),
                         "Socket could not be created on local machine for Tarlo %d\n", unit_ + 1);
        mainWindow_.SetConnectButtonText(unit_, "Socket Failed");
        MessageBoxPrintf(context_.reporter, "Make Socket Failed");
        return false;
    }

    std::optional<std::uint32_t> chooseAddress() {
        if (destination_.local) {
            return checkedByReverseLookup(kLocalAddress);
        }
        if (destination_.useName) {
            return resolveName();
        }
        return checkedByReverseLookup(destination_.address);
    }

    std::optional<std::uint32_t> resolveName() {
        const char* name = destination_.hostName.c_str();
        const std::optional<HostEntry> host = context_.sockets.hostByName(destination_.hostName);
        if (!host || host->addresses.empty()) {
            TracePrintf(context_.reporter, "Getting host by name %s failed\n", name);
            TraceSocketError(context_.reporter, context_.sockets.lastError(),
                             "Getting host by name %s failed\n", name);
            MessageBoxPrintf(context_.reporter, "Tarlo Host not found on remote machine %s", name);
            mainWindow_.SetConnectButtonText(unit_, "Not Found");
            MessageBoxPrintf(context_.reporter, "Not Found");
            return std::nullopt;
        }
        TracePrintf(context_.reporter, "Host is %s\n", host->officialName.c_str());
        return host->addresses.front();
    }

    // An address is only connected to when it has a reverse name.
    std::optional<std::uint32_t> checkedByReverseLookup(std::uint32_t address) {
        const std::string dotted = DottedAddress(address);
        const std::optional<std::string> name = context_.sockets.hostByAddress(address);
        if (!name) {
            TraceSocketError(context_.reporter, context_.sockets.lastError(),
                             "Getting host by address %s failed\n", dotted.c_str());
            MessageBoxPrintf(context_.reporter, "Tarlo Host not found at address %8x %s",
                             NetworkOrderReadLittleEndian(address), dotted.c_str());
            mainWindow_.SetConnectButtonText(unit_, "Not Found");
            return std::nullopt;
        }
        TracePrintf(context_.reporter, "Host is %s\n", name->c_str());
        return address;
    }

    bool connect(std::uint32_t address) {
        if (context_.sockets.connect(slot_.socket, address, destination_.port,
                                     context_.connectTimeout)) {
            return true;
        }
        const std::string tried = destination_.useName && !destination_.local
                                      ? destination_.hostName
                                      : DottedAddress(address);
        TraceSocketError(context_.reporter, context_.sockets.lastError(),
                         "Host name %s, port %d to Tarlo Api %d could not be connected, \n",
                         tried.c_str(), destination_.port, unit_ + 1);
        mainWindow_.SetConnectButtonText(unit_, "Refused");
        MessageBoxPrintf(context_.reporter, "Connection Refused");
        return false;
    }

    void checkVersion() {
        const CommandFrame reply = command::GetVersion(context_, unit_);
        const float version = reply.values[0];
        if (reply.error != 0) {
            MessageBoxPrintf(context_.reporter,
                             "Api Connected but was closed by remote Tarlo code %d", reply.error);
        } else if (version < protocol::kMinimumServerVersion) {
            MessageBoxPrintf(
                context_.reporter, "Api Connected to old version %4.2f, should be at least %4.2f",
                static_cast<double>(version), static_cast<double>(protocol::kMinimumServerVersion));
        }
    }

    LinkContext& context_;
    ConnectionMarks& mainWindow_;
    const int unit_;
    const UnitDestination& destination_;
    UnitSlot& slot_;
};

}  // namespace

void OpenUnit(LinkContext& context, ConnectionMarks& mainWindow, int unit,
              const UnitDestination& destination) {
    UnitOpener(context, mainWindow, unit, destination).Open();
}

}  // namespace orvanta

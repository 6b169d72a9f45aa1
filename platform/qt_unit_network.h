#pragma once

#include "unitlink/unit_network.h"

namespace orvanta::platform {

// Unit connections over QtNetwork: QTcpSocket for the connections, QHostInfo for the look-ups.
// Everything reports back through Qt's event loop; nothing blocks the window's thread.
class QtUnitNetwork final : public UnitNetwork {
public:
    std::unique_ptr<UnitSocket> createSocket() override;
    std::optional<std::string> localHostName() override;
    std::unique_ptr<Lookup> lookUpName(
        std::string_view name,
        std::function<void(std::optional<HostEntry> host, std::uint32_t error)> done) override;
    std::unique_ptr<Lookup> lookUpAddress(
        std::uint32_t address,
        std::function<void(std::optional<std::string> name, std::uint32_t error)> done) override;
};

}  // namespace orvanta::platform

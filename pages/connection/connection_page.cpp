#include "pages/connection/connection_page.h"

#include "base/text_helpers.h"
#include "base/text_scan.h"
#include "settings/dotted_address.h"

namespace orvanta {

ConnectionPage::ConnectionPage(UnitSupervisor& supervisor, const Settings& settings)
    : supervisor_(supervisor) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        destinations_[unit].address = ParseDottedAddress(settings.addresses[unit]);
        destinations_[unit].hostName = settings.names[unit].substr(0, kHostNameSettingLimit);
    }
}

void ConnectionPage::InitialiseWindow(ConnectionPageView& view) {
    if (created_) {
        return;
    }
    created_ = true;
    view_ = &view;
    for (UnitDestination& destination : destinations_) {
        destination.local = false;
        destination.useName = false;
        destination.port = protocol::kDefaultPort;
    }
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // Showing the texts raises their change events, which cut the name to the box's limit.
        view.showAddress(unit, destinations_[unit].address);
        view.showPortText(unit, FormatBounded("%d", destinations_[unit].port));
        view.showHostName(unit, destinations_[unit].hostName);
    }
    for (int unit = 0; unit < kUnitCount; ++unit) {
        view.setLocalTicked(unit, destinations_[unit].local);
        view.setUseNameTicked(unit, destinations_[unit].useName);
    }
    for (int unit = 0; unit < kUnitCount; ++unit) {
        ApplyLocalState(unit);
    }
}

void ConnectionPage::AddressChanged(int unit, std::uint32_t address) {
    destinations_[unit].address = address;
}

void ConnectionPage::PortTextChanged(int unit, std::string_view text) {
    const auto port =
        static_cast<std::uint16_t>(text_scan::ScanDecimal(text_scan::FieldText(text)));
    // 0 is never a unit's port: a 0, an empty or non-numeric text, and a number whose low
    // 16 bits are 0 keep the port in use.
    if (port != 0) {
        destinations_[unit].port = port;
    }
}

void ConnectionPage::NameTextChanged(int unit, std::string_view text) {
    destinations_[unit].hostName = std::string(text.substr(0, kHostNameFieldLimit));
}

void ConnectionPage::ApplyLocalState(int unit) {
    UnitDestination& destination = destinations_[unit];
    destination.local = view_->isLocalTicked(unit);
    view_->showAddress(unit, destination.local ? kLocalAddress : destination.address);
    view_->setNameReadOnly(unit, destination.local);
    view_->setAddressChoiceEnabled(unit, !destination.local);
}

void ConnectionPage::Open(int unit) {
    UnitDestination destination = destinations_[unit];
    destination.local = view_->isLocalTicked(unit);
    destination.useName = view_->isUseNameTicked(unit);
    supervisor_.Open(unit, destination);
}

}  // namespace orvanta

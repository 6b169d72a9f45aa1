/*
 * Keeps where and how each unit is reached, from the settings through the operator's edits to
 * opening a link or saving. The constructor fills destinations_, the change methods update it as
 * the boxes are edited, and destinationShown adds the ticks read from the view. Open and Save both
 * start from that combined value, so a link is opened with what would be saved. They and
 * ApplyLocalState use view_ without a check, so InitialiseWindow has to run first.
 */
#include "pages/connection/connection_page.h"

#include "base/text_helpers.h"
#include "base/text_scan.h"
#include "settings/dotted_address.h"
#include "settings/unit_settings_save.h"

namespace orvanta {

// Needs no window: names, labels and places in the take are in position before any view exists.
// Labels and places go to the shared unit table, not to destinations_, and Save reads them back
// from there.
ConnectionPage::ConnectionPage(UnitSupervisor& supervisor, const LoadedSettings& settings)
    : supervisor_(supervisor), settingsPath_(settings.path) {
    const Settings& values = settings.values;
    UnitTable& table = supervisor_.context().unitTable;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        table.units[unit].label = values.labels[unit];
        table.units[unit].inTake = values.inTake[unit];
    }
    for (int unit = 0; unit < kUnitCount; ++unit) {
        UnitDestination& destination = destinations_[unit];
        destination.address = ParseDottedAddress(values.addresses[unit]);
        destination.hostName = values.names[unit].substr(0, kHostNameSettingLimit);
        destination.port = static_cast<std::uint16_t>(values.ports[unit]);
        destination.local = values.local[unit];
        destination.useName = values.useName[unit];
    }
}

void ConnectionPage::StartUp(const LoadedSettings& loaded) {
    ConsoleContext& context = supervisor_.context();
    for (const SettingsProblem& problem : loaded.load.problems.kept()) {
        context.log.addEvent(SettingsProblemText(problem));
    }
    const std::string status = SettingsStatusText(loaded.load);
    if (!status.empty()) {
        // The status passes through "%s" so that a percent sign in it is not taken for a format.
        StatusPrintf(context.reporter, "%s", status.c_str());
    }
    // Set before the loop, so that the reconnect choice already stands when the first unit is
    // opened.
    supervisor_.SetAutoReconnect(loaded.values.autoReconnect);
    context.halfTakes = loaded.values.halfTakes;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        if (OpensAtStartUp(loaded.values, unit)) {
            Open(unit);
        }
    }
}

void ConnectionPage::InitialiseWindow(ConnectionPageView& view) {
    if (created_) {
        return;
    }
    // Both are set before any control is filled, because ApplyLocalState below needs view_.
    created_ = true;
    view_ = &view;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // Showing the texts raises their change events, which cut the name to the box's limit.
        view.showAddress(unit, destinations_[unit].address);
        view.showPortText(unit, FormatBounded("%d", destinations_[unit].port));
        view.showHostName(unit, destinations_[unit].hostName);
    }
    // The ticks must be set before ApplyLocalState runs: it copies the view's Local tick into
    // destinations_, so an unset box would overwrite the value from the settings.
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
    // The cast keeps the low 16 bits: 65536 becomes 0 and changes nothing, while 70000 becomes
    // 4464.
    const auto port =
        static_cast<std::uint16_t>(text_scan::ScanDecimal(text_scan::FieldText(text)));
    // 0 is never a unit's port: a 0, an empty or non-numeric text, and a number whose low
    // 16 bits are 0 keep the port in use.
    if (port != 0) {
        destinations_[unit].port = port;
    }
}

void ConnectionPage::NameTextChanged(int unit, std::string_view text) {
    // Cuts to the box's limit, so a name of up to 259 characters from the settings shrinks to 99
    // once its text comes back through here.
    destinations_[unit].hostName = std::string(text.substr(0, kHostNameFieldLimit));
}

// Brings the stored Local value and the group's controls in line with the tick, so it has to
// follow each change of that tick.
void ConnectionPage::ApplyLocalState(int unit) {
    UnitDestination& destination = destinations_[unit];
    destination.local = view_->isLocalTicked(unit);
    view_->showAddress(unit, destination.local ? kLocalAddress : destination.address);
    view_->setNameReadOnly(unit, destination.local);
    view_->setAddressChoiceEnabled(unit, !destination.local);
}

// Works on a copy, so reading the ticks leaves destinations_ as it was. The Use choice has no
// change method on this page, which makes the view the place to ask for it.
UnitDestination ConnectionPage::destinationShown(int unit) const {
    UnitDestination destination = destinations_[unit];
    destination.local = view_->isLocalTicked(unit);
    destination.useName = view_->isUseNameTicked(unit);
    return destination;
}

void ConnectionPage::Open(int unit) {
    // The supervisor is handed a separate value: later edits on the page count from the next Open.
    supervisor_.Open(unit, destinationShown(unit));
}

void ConnectionPage::Save(FileCalls& calls) {
    PerUnit<SavedUnit> units;
    const UnitTable& table = supervisor_.context().unitTable;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // Unsaved edits and current ticks are included, whether or not the unit was ever opened
        // with them. The label and the place in the take come from the unit table as it stands
        // now.
        const UnitDestination destination = destinationShown(unit);
        units[unit] = {.address = destination.address,
                       .hostName = destination.hostName,
                       .port = destination.port,
                       .local = destination.local,
                       .useName = destination.useName,
                       .label = table.units[unit].label,
                       .inTake = table.units[unit].inTake};
    }
    const SettingsSaveResult result = SaveUnitSettings(units, settingsPath_, calls);
    Reporter& reporter = supervisor_.context().reporter;
    if (result.saved()) {
        reporter.showStatus("Settings saved to " + result.path);
        return;
    }
    // A failure needs the operator's attention, so it goes to a box rather than the status line.
    // Nothing has to happen when the box closes, hence the empty handler.
    reporter.openMessageBox(
        BoxMessage("Settings could not be saved: " + result.path + ": " + result.reason), [] {});
}

}  // namespace orvanta

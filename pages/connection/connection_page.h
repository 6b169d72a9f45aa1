#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/unit_supervisor.h"
#include "settings/console_settings.h"
#include "settings/file_replacement.h"
#include "unitlink/open_unit.h"

namespace orvanta {

// Longest host name the name box keeps.
inline constexpr std::size_t kHostNameFieldLimit = 99;
// Longest host name taken from the settings.
inline constexpr std::size_t kHostNameSettingLimit = 259;

// The controls of one unit's group on the Connection page.
class ConnectionPageView {
public:
    virtual ~ConnectionPageView() = default;
    virtual void showAddress(int unit, std::uint32_t address) = 0;
    virtual void showPortText(int unit, std::string_view text) = 0;
    virtual void showHostName(int unit, std::string_view name) = 0;
    virtual void setLocalTicked(int unit, bool ticked) = 0;
    virtual void setUseNameTicked(int unit, bool ticked) = 0;  // Use IP is its opposite
    virtual void setNameReadOnly(int unit, bool readOnly) = 0;
    virtual void setAddressChoiceEnabled(int unit, bool enabled) = 0;  // address field + Use pair
    virtual bool isLocalTicked(int unit) const = 0;
    virtual bool isUseNameTicked(int unit) const = 0;
};

// Each unit's address, name, port, Local option and Use IP / Use name choice, its Open button,
// and Save, which keeps them in the settings file for the next start-up.
class ConnectionPage {
public:
    // Takes every unit's address, name, port, Local tick and Use choice from the settings, and
    // puts each unit's own name and its place in the take into the unit table; Save writes
    // them all to the file they were read from (or would have been).
    ConnectionPage(UnitSupervisor& supervisor, const LoadedSettings& settings);

    // Once the console is up: tells the operator what the settings file held that the console
    // did not understand (each in the log, a count on the status line), takes the reconnect
    // setting, and opens the units the settings open at start-up, as their Open buttons would.
    // The page's window must exist.
    void StartUp(const LoadedSettings& loaded);

    // The first initialisation of the page's window; later calls do nothing.
    void InitialiseWindow(ConnectionPageView& view);

    void AddressChanged(int unit, std::uint32_t address);
    void PortTextChanged(int unit, std::string_view text);
    void NameTextChanged(int unit, std::string_view text);
    void ApplyLocalState(int unit);
    void Open(int unit);
    // Writes every unit's connection settings as the page shows them into the settings file.
    // Says where on the status line, or, when it fails, in a message box with the path and the
    // system's reason.
    void Save(FileCalls& calls);

    const UnitDestination& destination(int unit) const { return destinations_[unit]; }
    // The settings file Save writes.
    const std::string& settingsPath() const { return settingsPath_; }

private:
    // What Open uses for the unit: the page's values with the ticks the view shows.
    UnitDestination destinationShown(int unit) const;

    UnitSupervisor& supervisor_;
    std::string settingsPath_;
    ConnectionPageView* view_ = nullptr;
    std::array<UnitDestination, kUnitCount> destinations_{};
    bool created_ = false;
};

}  // namespace orvanta

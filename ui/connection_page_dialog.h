#pragma once

#include <QWidget>
#include <array>

#include "pages/connection/connection_page.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace orvanta::ui {

class HostNameBox;
class Ipv4AddressField;

// Dialog 104: for each unit its address, name, port, Use IP / Use name, Local and Open; and Save.
class CConnectionPageDlg : public QWidget, public ConnectionPageView {
public:
    // Save writes the settings file through `files`.
    CConnectionPageDlg(ConnectionPage& page, FileCalls& files, QWidget* parent);

    void showAddress(int unit, std::uint32_t address) override;
    void showPortText(int unit, std::string_view text) override;
    void showHostName(int unit, std::string_view name) override;
    void setLocalTicked(int unit, bool ticked) override;
    void setUseNameTicked(int unit, bool ticked) override;
    void setNameReadOnly(int unit, bool readOnly) override;
    void setAddressChoiceEnabled(int unit, bool enabled) override;
    bool isLocalTicked(int unit) const override;
    bool isUseNameTicked(int unit) const override;

private:
    // Plain pointers that start null and delete nothing themselves; a unit's controls must exist
    // before its entry is dereferenced.
    struct UnitControls {
        Ipv4AddressField* address = nullptr;
        HostNameBox* name = nullptr;
        QLineEdit* port = nullptr;
        QRadioButton* useIp = nullptr;
        QRadioButton* useName = nullptr;
        QCheckBox* local = nullptr;
    };

    void buildUnitGroup(int unit);
    void bindUnit(int unit);
    void buildSaveButton();

    ConnectionPage& page_;
    FileCalls& files_;
    // Valid indexes run from 0 to kUnitCount - 1.
    std::array<UnitControls, kUnitCount> units_{};
};

}  // namespace orvanta::ui

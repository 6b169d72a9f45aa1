#include "ui/connection_page_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/console_text.h"
#include "ui/dialog_controls.h"
#include "ui/host_name_box.h"
#include "ui/ipv4_address_field.h"

namespace orvanta::ui {

namespace {

struct UnitIds {
    int address, name, port, useIp, useName, local, open;
};

// One row per unit, in the field order of UnitIds; the initialisation is positional, so a swapped
// column would give controls each other's ids. The first five rows follow no single step, hence a
// table instead of a formula.
constexpr std::array<UnitIds, kUnitCount> kUnitIds{{
    {1099, 1063, 1003, 1070, 1074, 1078, 1005},
    {1007, 1065, 1009, 1071, 1075, 1079, 1011},
    {1013, 1067, 1015, 1072, 1076, 1080, 1018},
    {1021, 1069, 1027, 1073, 1077, 1081, 1032},
    {1023, 1083, 1029, 1085, 1087, 1089, 1035},
    {1167, 1172, 1162, 1177, 1182, 1187, 1157},
    {1168, 1173, 1163, 1178, 1183, 1188, 1158},
    {1169, 1174, 1164, 1179, 1184, 1189, 1159},
    {1170, 1175, 1165, 1180, 1185, 1190, 1160},
    {1171, 1176, 1166, 1181, 1186, 1191, 1161},
}};

// Save stands right of the groups, in the room the tab gives the page beyond its layout.
constexpr int kSaveId = 1300;
const QRect kSaveRect = Du(485, 16, 50, 14);

// Units 0 to 4 fill the left column and 5 to 9 the right, 50 dialog units apart and 46 high, which
// leaves a gap of 4. Unit 6 is row 1 on the right, at x 245 and y 55; the bottom row ends at 5 +
// 200 + 46 = 251, just inside the page's height of 252.
QRect GroupRect(int unit) {
    const bool leftColumn = unit < 5;
    const int row = leftColumn ? unit : unit - 5;
    const int width = (unit == 4 || unit == 9) ? 232 : 231;
    return Du(leftColumn ? 7 : 245, 5 + 50 * row, width, 46);
}

}  // namespace

CConnectionPageDlg::CConnectionPageDlg(ConnectionPage& page, FileCalls& files, QWidget* parent)
    : QWidget(parent), page_(page), files_(files) {
    SetLayoutMinimumSize(this, QSize(483, 252));
    for (int unit = 0; unit < kUnitCount; ++unit) {
        buildUnitGroup(unit);
        bindUnit(unit);
    }
    buildSaveButton();
    page_.InitialiseWindow(*this);
}

void CConnectionPageDlg::buildSaveButton() {
    QPushButton* save = DialogBuilder(this, LayoutUnits(*this))
                            .button(kSaveId, QStringLiteral("Save"), kSaveRect,
                                    QStringLiteral("Save connection settings"));
    save->setToolTip(QStringLiteral("Keep every unit's connection settings in %1")
                         .arg(FromConsoleText(page_.settingsPath())));
    connect(save, &QPushButton::clicked, this, [this] { page_.Save(files_); });
}

void CConnectionPageDlg::buildUnitGroup(int unit) {
    const UnitIds& ids = kUnitIds[unit];
    const DialogUnits units = LayoutUnits(*this);
    QGroupBox* group =
        DialogBuilder(this, units)
            .group(QStringLiteral("Connection Tarlo %1").arg(unit + 1), GroupRect(unit));
    DialogBuilder inGroup = DialogBuilder(this, units).inside(group);
    UnitControls& controls = units_[unit];

    inGroup.label(0, QStringLiteral("IP"), Du(2, 13, 20, 8));
    controls.address = inGroup.place(new Ipv4AddressField, ids.address, Du(23, 11, 85, 14),
                                     UnitControlName("Address", unit));
    controls.useIp = inGroup.radio(ids.useIp, QStringLiteral("Use"), Du(116, 14, 30, 10),
                                   UnitControlName("Use IP", unit));
    controls.local = inGroup.checkBox(ids.local, QStringLiteral("Local"), Du(153, 14, 32, 10),
                                      UnitControlName("Local", unit));
    QPushButton* open = inGroup.button(ids.open, QStringLiteral("Open"), Du(188, 11, 38, 14),
                                       UnitControlName("Open", unit));
    inGroup.label(0, QStringLiteral("Name"), Du(2, 33, 20, 8));
    controls.name = inGroup.place(new HostNameBox(kHostNameFieldLimit), ids.name,
                                  Du(23, 29, 85, 14), UnitControlName("Name", unit));
    controls.useName = inGroup.radio(ids.useName, QStringLiteral("Use"), Du(116, 32, 30, 10),
                                     UnitControlName("Use name", unit));
    inGroup.label(0, QStringLiteral("Port"), Du(155, 32, 14, 8));
    controls.port =
        inGroup.numberEdit(ids.port, Du(188, 29, 38, 14), UnitControlName("Port", unit));

    const std::pair<QWidget*, const char*> hoverTexts[] = {
        {controls.address, "Address"}, {controls.useIp, "Use IP"},
        {controls.local, "Local"},     {open, "Open"},
        {controls.name, "Name"},       {controls.useName, "Use name"},
        {controls.port, "Port"},
    };
    for (const auto& [control, what] : hoverTexts) {
        SetUnitToolTip(control, QLatin1String(what), unit);
    }

    // Each unit's Use pair is exclusive on its own.
    auto* useChoice = new QButtonGroup(group);
    useChoice->addButton(controls.useIp);
    useChoice->addButton(controls.useName);
    connect(open, &QPushButton::clicked, this, [this, unit] { page_.Open(unit); });
}

void CConnectionPageDlg::bindUnit(int unit) {
    const UnitControls& controls = units_[unit];
    connect(controls.address, &Ipv4AddressField::addressEdited, this,
            [this, unit](std::uint32_t address) { page_.AddressChanged(unit, address); });
    // textChanged fires for typing and for setText alike, so showPortText comes back as
    // PortTextChanged. QLineEdit emits it only when the text really differs, so showing the same
    // text again ends the round trip.
    connect(controls.port, &QLineEdit::textChanged, this,
            [this, unit](const QString& text) { page_.PortTextChanged(unit, text.toStdString()); });
    // The text is read back through consoleText() instead of being taken from the signal, so the
    // page gets the name in the box's console form.
    connect(controls.name, &QLineEdit::textChanged, this,
            [this, unit] { page_.NameTextChanged(unit, units_[unit].name->consoleText()); });
    // However the box changes (mouse, keyboard, an assistive tool); the page's own ticks are
    // made with the box's signals blocked.
    connect(controls.local, &QCheckBox::toggled, this,
            [this, unit] { page_.ApplyLocalState(unit); });
}

void CConnectionPageDlg::showAddress(int unit, std::uint32_t address) {
    units_[unit].address->showAddress(address);
}

void CConnectionPageDlg::showPortText(int unit, std::string_view text) {
    units_[unit].port->setText(FromConsoleText(text));
}

void CConnectionPageDlg::showHostName(int unit, std::string_view name) {
    units_[unit].name->showName(name);
}

void CConnectionPageDlg::setLocalTicked(int unit, bool ticked) {
    // Without the blocker the page's own tick would run ApplyLocalState as if the user had made
    // it. Signals come back on when the method returns.
    const QSignalBlocker quiet(units_[unit].local);
    units_[unit].local->setChecked(ticked);
}

// Both calls are needed. The checked radio of an exclusive group ignores setChecked(false), so
// with ticked false the first call leaves Use name on, and it is checking Use IP that clears it.
// With ticked true the first call does the work and the second finds Use IP already off.
void CConnectionPageDlg::setUseNameTicked(int unit, bool ticked) {
    units_[unit].useName->setChecked(ticked);
    units_[unit].useIp->setChecked(!ticked);
}

void CConnectionPageDlg::setNameReadOnly(int unit, bool readOnly) {
    // Read-only stops typing but not text set by code, and the name can still be selected and
    // copied.
    units_[unit].name->setReadOnly(readOnly);
}

// The name and port fields and the Local box are left alone. Disabled radios keep their checked
// state, so isUseNameTicked still gives the last choice.
void CConnectionPageDlg::setAddressChoiceEnabled(int unit, bool enabled) {
    units_[unit].address->setEnabled(enabled);
    units_[unit].useIp->setEnabled(enabled);
    units_[unit].useName->setEnabled(enabled);
}

bool CConnectionPageDlg::isLocalTicked(int unit) const {
    return units_[unit].local->isChecked();
}

bool CConnectionPageDlg::isUseNameTicked(int unit) const {
    return units_[unit].useName->isChecked();
}

}  // namespace orvanta::ui

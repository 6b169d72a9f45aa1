/*
 * Builds the Browse page's controls from one setup that the page logic hands over, then passes the
 * user's input back to that logic. Sliders, radios and command buttons reach it through Qt
 * signals, while the jog buttons and the browse slider are given the page's operations and the
 * main window's timers to work with. The jog buttons are also kept by target, so that the keyboard
 * can hold the same buttons as the mouse. Those tables must be full before the keyboard asks for a
 * button, which the constructor's build order ensures.
 */
#include "ui/browse_page_dialog.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "ui/console_text.h"
#include "ui/dialog_controls.h"
#include "ui/jog_widgets.h"

namespace orvanta::ui {

namespace {

constexpr int kBrowseAllForwardsId = 1124;
constexpr int kBrowseAllBackwardsId = 1125;
constexpr int kSpeedSliderId = 1122;
constexpr int kBrowseSliderId = 1123;
constexpr int kDampingSliderId = 1145;

// Units 0..3 and units 4..9 take their ids from two separate ranges.
constexpr int kFirstLaterUnit = 4;

// Maps a unit to its control id, stepping by idsPerUnit where controls of two kinds alternate.
// With 1126, 1204 and a step of 2, unit 3 gets 1126 + 2 * 3 = 1132 and unit 5 gets 1204 + 2 * (5 -
// 4) = 1206.
int UnitControlId(int unit, int firstId, int firstIdOfLaterUnits, int idsPerUnit = 1) {
    return unit < kFirstLaterUnit ? firstId + idsPerUnit * unit
                                  : firstIdOfLaterUnits + idsPerUnit * (unit - kFirstLaterUnit);
}

// The action is a plain function pointer, which a lambda without captures converts to, so the
// table can be constexpr; the page is passed in at the click.
struct CommandButton {
    int id;
    const char* caption;
    int x;
    const char* hoverText;
    void (*run)(BrowsePage& page);
};

constexpr CommandButton kCommandButtons[] = {
    {1116, "Browse", 16, "Put All Tarlos in Browse Mode",
     [](BrowsePage& page) { page.BrowseAll(); }},
    {1117, "Goto", 91, "Execute any needed Goto", [](BrowsePage& page) { page.GotoAll(); }},
    {1138, "Sync", 166, "Sync up Tarlos that are not on the same frame",
     [](BrowsePage& page) { page.sync().Sync(); }},
    {1139, "Sync Browse", 241, "Make all Tarlos follow the master",
     [](BrowsePage& page) { page.sync().SyncBrowse(); }},
    {1141, "STOP", 316, "Stop All", [](BrowsePage& page) { page.sync().StopAll(); }},
};

}  // namespace

CBrowsePageDlg::CBrowsePageDlg(BrowsePage& page, ConsoleContext& context,
                               TimerService& mainWindowTimers, QWidget* parent)
    : QWidget(parent), page_(page), context_(context), mainWindowTimers_(mainWindowTimers) {
    SetLayoutMinimumSize(this, QSize(545, 227));
    DialogBuilder builder(this, LayoutUnits(*this));
    // The setup lives only as long as this constructor, so handlers that run later must copy what
    // they need from it.
    const BrowsePageSetup setup = page_.Initialise();
    // The frames first: the controls they surround lie above them and take the mouse. The
    // controls follow row by row, the order the keyboard focus visits them.
    buildFrames(builder);
    buildHhbSpeedRow(builder, setup);
    buildJogRow(builder, setup);
    buildSpeedAndDamping(builder, setup);
    buildBrowseAll(builder, setup);
    buildBrowseSlider(builder, setup);
    buildMasterChoice(builder, setup);
    buildCommandButtons(builder);
}

// The captions name controls placed by later steps, so their coordinates have to move together:
// "Browse All" covers 172 to 208, between the two buttons at 144 to 166 and 214 to 236.
void CBrowsePageDlg::buildFrames(DialogBuilder& builder) {
    builder.group(QStringLiteral("HHB Speeds"), Du(1, 8, 548, 31));
    builder.group(QStringLiteral("Button Browse"), Du(1, 50, 548, 59));
    builder.group(QStringLiteral("Slider Browse"), Du(1, 113, 548, 41));
    builder.group(QStringLiteral("Master"), Du(1, 155, 548, 22));
    builder.label(0, QStringLiteral("Speed"), Du(17, 79, 34, 8));
    builder.label(0, QStringLiteral("Fast"), Du(172, 79, 15, 8));
    builder.label(0, QStringLiteral("Damping ->"), Du(219, 81, 34, 8));
    builder.label(0, QStringLiteral("Browse All"), Du(172, 95, 36, 8));
    builder.label(0, QStringLiteral("Backwards"), Du(22, 132, 37, 8));
    builder.label(0, QStringLiteral("Forwards"), Du(325, 133, 34, 8));
}

// Each unit's number stands in the gap left of its HHB speed field, at the head of its column.
void CBrowsePageDlg::buildHhbSpeedRow(DialogBuilder& builder, const BrowsePageSetup& setup) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        UnitNumber(builder, unit, Du(PageColumnX(unit) + 2, 19, 11, 14));
        QLineEdit* hhbSpeed =
            builder.edit(UnitControlId(unit, 1118, 1198), Du(PageColumnX(unit) + 13, 19, 38, 14),
                         UnitControlName("HHB speed", unit));
        hhbSpeed->setReadOnly(true);
        // It never says more than its first text: the Tab key passes it by.
        hhbSpeed->setFocusPolicy(Qt::ClickFocus);
        hhbSpeed->setText(FromConsoleText(setup.hhbSpeedText));
        SetUnitToolTip(hhbSpeed, QStringLiteral("Not Done Yet"), unit);
    }
}

// Backwards and forwards ids interleave, hence the step of 2 and first ids one apart: unit 0 has
// 1126 and 1127, unit 4 has 1204 and 1205.
void CBrowsePageDlg::buildJogRow(DialogBuilder& builder, const BrowsePageSetup& setup) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        backwards_[unit] = placeJogButton(
            builder, UnitControlId(unit, 1126, 1204, 2), QStringLiteral("<"),
            setup.unitBackwards[unit], Du(PageColumnX(unit) + 6, 60, 20, 12),
            UnitControlName("Browse backwards", unit),
            UnitToolTip(QStringLiteral("Browse this Tarlo backwards (or press its number, then "
                                       "hold Shift+Left on this page)"),
                        unit));
        forwards_[unit] = placeJogButton(
            builder, UnitControlId(unit, 1127, 1205, 2), QStringLiteral(">"),
            setup.unitForwards[unit], Du(PageColumnX(unit) + 27, 60, 20, 12),
            UnitControlName("Browse forwards", unit),
            UnitToolTip(QStringLiteral("Browse this Tarlo forwards (or press its number, then "
                                       "hold Shift+Right on this page)"),
                        unit));
    }
}

// The keyboard holds these two while every unit in the take is its target: their hover texts
// name the keys.
void CBrowsePageDlg::buildBrowseAll(DialogBuilder& builder, const BrowsePageSetup& setup) {
    // The slot after the last unit holds the Browse All pair, the one buttonsOf() falls back to.
    backwards_[kUnitCount] = placeJogButton(
        builder, kBrowseAllBackwardsId, QStringLiteral("<"), setup.browseAllBackwards,
        Du(144, 92, 22, 14), QStringLiteral("Browse All backwards"),
        QStringLiteral("Browse All Backwards (or press A, then hold Shift+Left on this page)"));
    forwards_[kUnitCount] = placeJogButton(
        builder, kBrowseAllForwardsId, QStringLiteral(">"), setup.browseAllForwards,
        Du(214, 92, 22, 14), QStringLiteral("Browse All forwards"),
        QStringLiteral("Browse All Forwards (or press A, then hold Shift+Right on this page)"));
    // The buttons are looked up when a target is asked for, not now. Both arrays must be full by
    // then, because buttonsOf() dereferences their entries unchecked.
    keyboardJog_ = std::make_unique<KeyboardJog>(
        page_.jogTarget(), [this](std::int32_t target) { return buttonsOf(target); });
}

// A target that is no unit, whether negative or too large, means Browse All: with ten units, 3
// gives slot 3, while -1 and 10 both give slot 10. The index therefore stays inside the arrays.
// Forwards comes first in the pair.
JogButtons CBrowsePageDlg::buttonsOf(std::int32_t target) const {
    const auto at =
        static_cast<std::size_t>(target >= 0 && target < kUnitCount ? target : kUnitCount);
    return {forwards_[at]->jog(), backwards_[at]->jog()};
}

CHHButton* CBrowsePageDlg::placeJogButton(DialogBuilder& builder, int id, const QString& caption,
                                          JogSetup setup, QRect at, const QString& accessibleName,
                                          const QString& hoverText) {
    auto* button = builder.place(
        new CHHButton(caption, context_, mainWindowTimers_, page_.operations(), setup), id, at,
        accessibleName);
    button->setToolTip(hoverText);
    return button;
}

void CBrowsePageDlg::buildSpeedAndDamping(DialogBuilder& builder, const BrowsePageSetup& setup) {
    QSlider* speed = builder.slider(kSpeedSliderId, Du(49, 76, 116, 15), QStringLiteral("Speed"));
    bindSlider(speed, setup.speedSlider,
               [this](int position) { page_.SpeedSliderDrawn(position); });

    QSlider* damping =
        builder.slider(kDampingSliderId, Du(262, 77, 100, 15), QStringLiteral("Damping"));
    bindSlider(damping, setup.dampingSlider,
               [this](int position) { page_.DampingSliderDrawn(position); });
}

void CBrowsePageDlg::buildBrowseSlider(DialogBuilder& builder, const BrowsePageSetup& setup) {
    // Unlike Speed and Damping, this slider reports its drawn position to itself rather than to
    // the page.
    auto* browse =
        builder.place(new CBrowseSlider(context_, mainWindowTimers_, page_.operations()),
                      kBrowseSliderId, Du(73, 129, 241, 15), QStringLiteral("Browse slider"));
    bindSlider(browse, setup.browseSlider, [browse](int position) { browse->drawn(position); });
}

void CBrowsePageDlg::bindSlider(QSlider* slider, SliderSetup setup,
                                const std::function<void(int)>& drawn) {
    // The range goes first because QSlider clamps a value to the range it has at that moment. The
    // signal is connected after the value is set, so the first position reaches drawn just once,
    // through the direct call below. That call is needed: setting a slider to the value it already
    // has emits nothing.
    slider->setRange(setup.minimum, setup.maximum);
    slider->setValue(setup.position);
    // A slider is drawn each time it shows a new position, and once with the position it
    // first shows.
    connect(slider, &QSlider::valueChanged, this, drawn);
    drawn(slider->value());
}

void CBrowsePageDlg::buildMasterChoice(DialogBuilder& builder, const BrowsePageSetup& setup) {
    // The button ids in this group are the unit indexes, not the control ids, so the toggled
    // signal delivers the unit directly.
    auto* masters = new QButtonGroup(this);
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // All on one line inside the Master frame.
        QRadioButton* radio =
            builder.radio(UnitControlId(unit, 1134, 1216), QString(),
                          Du(PageColumnX(unit) + 21, 163, 16, 10), UnitControlName("Master", unit));
        SetUnitToolTip(radio, QStringLiteral("Master"), unit);
        masters->addButton(radio, unit);
    }
    // The group is exclusive, so checking the master's radio clears the others.
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // Done before the signal is connected, so showing the current master does not select it
        // again. With no unit marked, all radios stay clear.
        if (setup.masterChecked[unit]) {
            masters->button(unit)->setChecked(true);
        }
    }
    // However a radio is selected: mouse, keyboard or an assistive tool.
    connect(masters, &QButtonGroup::idToggled, this, [this](int unit, bool checked) {
        // A change of master toggles two radios: going from unit 2 to unit 5 reports 2 unchecked
        // and 5 checked, and only the latter selects a master.
        if (checked) {
            page_.SelectMaster(unit);
        }
    });
}

void CBrowsePageDlg::buildCommandButtons(DialogBuilder& builder) {
    for (const CommandButton& command : kCommandButtons) {
        const QString caption = QLatin1String(command.caption);
        QPushButton* button =
            builder.button(command.id, caption, Du(command.x, 194, 50, 14), caption);
        button->setToolTip(QLatin1String(command.hoverText));
        // The action is copied into the handler, while the page is reached through this object
        // when the click comes.
        connect(button, &QPushButton::clicked, this, [this, run = command.run] { run(page_); });
    }
}

}  // namespace orvanta::ui

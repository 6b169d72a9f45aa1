#include "ui/unit_strip.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <optional>

#include "ui/dialog_controls.h"

namespace orvanta::ui {

namespace {

constexpr std::array<int, kUnitCount> kConnectButtonIds{1042, 1044, 1045, 1046, 1150,
                                                        1151, 1152, 1153, 1154, 1155};
constexpr std::array<int, kUnitCount> kStatusButtonIds{1049, 1050, 1052, 1156, 1251,
                                                       1252, 1253, 1254, 1255, 1256};
constexpr std::array<int, kUnitCount> kFrameCountIds{1053, 1054, 1055, 1056, 1257,
                                                     1258, 1259, 1260, 1261, 1262};
constexpr int kFirstInTakeId = 1401;
constexpr int kFirstNameId = 1411;

// The faces of the alarms: a lost unit's status button keeps the full fault red (white on it is
// 5.6:1), as does the connect button of a unit lost or not answering.
const QColor kFaultFace(0xC6, 0x28, 0x28);

// A status button's face and caption colours for a look; an idle unit keeps the style's own.
struct LookColours {
    QColor face;
    QColor caption;
};

// Blue, amber and red stay apart for the common colour-vision deficiencies, and each caption
// keeps a contrast of at least 4.5:1 on its face.
std::optional<LookColours> ColoursOf(UnitLook look) {
    switch (look) {
        case UnitLook::Ready:
            return LookColours{QColor(0xA7, 0xC7, 0xE7), QColor(Qt::black)};
        case UnitLook::Moving:
            return LookColours{QColor(0xFF, 0xC8, 0x57), QColor(Qt::black)};
        case UnitLook::Fault:
            return LookColours{kFaultFace, QColor(Qt::white)};
        case UnitLook::Idle:
            break;
    }
    return std::nullopt;
}

const char* LookInWords(UnitLook look) {
    switch (look) {
        case UnitLook::Ready:
            return "ready";
        case UnitLook::Moving:
            return "moving";
        case UnitLook::Fault:
            return "fault";
        case UnitLook::Idle:
            break;
    }
    return "idle";
}

// A stop the unit owes: the fault red, legible on the window's face.
const QColor kStopOwedText(0xC6, 0x28, 0x28);
// Texts of a unit that is not live: grey, yet still legible (4.5:1 on white).
const QColor kStaleText(0x76, 0x76, 0x76);
// How much of a look's face colour a stale status button keeps; the rest is the window's.
constexpr double kStaleFaceShare = 0.4;

QColor Blend(const QColor& colour, const QColor& background, double share) {
    const auto mix = [share](int a, int b) {
        return static_cast<int>(a * share + b * (1 - share));
    };
    return QColor(mix(colour.red(), background.red()), mix(colour.green(), background.green()),
                  mix(colour.blue(), background.blue()));
}

// The palette of a status button or frame box, from the one it inherits: the look's colours
// while live, a faded face and grey texts once stale.
QPalette StripPalette(QPalette palette, std::optional<LookColours> colours) {
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(QPalette::Disabled, role, kStaleText);
    }
    if (colours) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Button, colours->face);
            palette.setColor(group, QPalette::ButtonText, colours->caption);
        }
        // A fault stays a fault when stale: faded, it read as a paler healthy unit.
        const bool fault = colours->face == kFaultFace;
        palette.setColor(
            QPalette::Disabled, QPalette::Button,
            fault ? colours->face
                  : Blend(colours->face, palette.color(QPalette::Window), kStaleFaceShare));
        if (fault) {
            palette.setColor(QPalette::Disabled, QPalette::ButtonText, colours->caption);
        }
    }
    return palette;
}

// The fault face drawn solid: a style's gradient lightens the red until white on it falls short
// of 4.5:1.
// A style sheet would otherwise draw the caption in the application's font: it names the
// button's own.
QString FaultFaceSheet(const QFont& font) {
    return QStringLiteral(
               "QPushButton { background: %1; color: white; border: 1px solid #7F1919; "
               "border-radius: 2px; font: %2pt \"%3\"; }")
        .arg(kFaultFace.name())
        .arg(font.pointSizeF())
        .arg(font.family());
}

// Puts the solid fault face on the button or takes it away; taken away, the button's font is
// the dialog's again (a style sheet leaves the application's behind). The caller sets the
// palette afterwards, since taking a style sheet away restores the one it found. False when the
// button already showed that face.
bool ShowFaultFace(QPushButton* button, bool fault) {
    if (fault == !button->styleSheet().isEmpty()) {
        return false;
    }
    button->setStyleSheet(fault ? FaultFaceSheet(button->font()) : QString());
    if (!fault) {
        button->setFont(QFont());
    }
    return true;
}

// Grey diagonal lines over a column whose unit is out of the take: the unit's own colours show
// through, and nothing of it reads as a fault.
class OutOfTakeHatch : public QWidget {
public:
    explicit OutOfTakeHatch(QWidget* parent = nullptr) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(QColor(0x50, 0x50, 0x50, 0x90), Qt::BDiagPattern));
    }
};

// Twice the dialog font, bold: frame counts and unit numbers read from a step back.
QFont Large(QFont font, double factor) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(true);
    return font;
}

}  // namespace

UnitStrip::UnitStrip(DialogBuilder& builder, const std::function<void(int unit)>& disconnect,
                     const std::function<void(int unit, bool inTake)>& switchTake) {
    builder.label(0, QStringLiteral("Connected Tarlo Systems"), Du(4, 8, 96, 8));
    builder.label(0, QStringLiteral("Statuses"), Du(4, 36, 62, 8));
    builder.label(0, QStringLiteral("Frame Count"), Du(4, 64, 57, 8));
    buildRows(builder, disconnect);
    buildTakeSwitches(builder, switchTake);
}

// Below each column, after every other control of the strip in the keyboard order; the hatch
// lies over the column, the switch's row left clear so that it reads whole.
void UnitStrip::buildTakeSwitches(DialogBuilder& builder,
                                  const std::function<void(int unit, bool inTake)>& switchTake) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        QCheckBox* box = builder.checkBox(kFirstInTakeId + unit, QStringLiteral("In take"),
                                          Du(StripColumnX(unit), 112, kUnitColumnWidth, 10),
                                          UnitToolTip(QStringLiteral("In take"), unit));
        box->setChecked(true);
        box->setToolTip(UnitToolTip(QStringLiteral("In take"), unit) +
                        QStringLiteral(": All commands, the step run, Browse All and the sync "
                                       "command the units in the take; every stop reaches all"));
        QObject::connect(box, &QCheckBox::clicked, box,
                         [switchTake, unit](bool checked) { switchTake(unit, checked); });
        units_[unit].inTake = box;
        units_[unit].outOfTake =
            builder.place(new OutOfTakeHatch, 0,
                          Du(StripColumnX(unit) - 1, 17, kUnitColumnWidth + 2, 94), QString());
        units_[unit].outOfTake->hide();
    }
}

void UnitStrip::buildRows(DialogBuilder& builder, const std::function<void(int unit)>& disconnect) {
    // Row by row, so the keyboard focus runs along each row from unit 1 to unit 10.
    for (int unit = 0; unit < kUnitCount; ++unit) {
        QPushButton* button = builder.button(kConnectButtonIds[unit], QStringLiteral("--"),
                                             Du(StripColumnX(unit), 19, kUnitColumnWidth, 14),
                                             UnitControlName("Connect", unit));
        SetStateText(button, QStringLiteral("--"));
        button->setToolTip(
            UnitToolTip(QStringLiteral("Connect"), unit) +
            QStringLiteral(": a click disconnects the unit, asking first while it moves"));
        QObject::connect(button, &QPushButton::clicked, button,
                         [disconnect, unit] { disconnect(unit); });
        units_[unit].connect = button;
    }
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // Unit 3's status button is one unit wider in the layout.
        units_[unit].status = builder.button(
            kStatusButtonIds[unit], QString(),
            Du(StripColumnX(unit), 46, unit == 2 ? kUnitColumnWidth + 1 : kUnitColumnWidth, 14),
            UnitControlName("Status", unit));
        // It does nothing: the Tab key passes it by.
        units_[unit].status->setFocusPolicy(Qt::NoFocus);
    }
    for (int unit = 0; unit < kUnitCount; ++unit) {
        // Twice the height and font of the dialog's boxes, the width of the column.
        units_[unit].frame = builder.numberEdit(kFrameCountIds[unit],
                                                Du(StripColumnX(unit), 74, kUnitColumnWidth, 24),
                                                UnitControlName("Frame count", unit));
        units_[unit].frame->setFont(Large(units_[unit].frame->font(), 2.0));
        units_[unit].frame->setReadOnly(true);
        // A click may still select its digits; the Tab key passes it by.
        units_[unit].frame->setFocusPolicy(Qt::ClickFocus);
        units_[unit].frame->setPalette(StripPalette(units_[unit].frame->palette(), std::nullopt));
    }
    for (int unit = 0; unit < kUnitCount; ++unit) {
        buildFooter(builder, unit);
        showLiveness(unit);
    }
}

// Below the frame count: the unit's number, large, and beside it "Stop owed" while a stop is
// owed.
void UnitStrip::buildFooter(DialogBuilder& builder, int unit) {
    units_[unit].number = UnitNumber(builder, unit, Du(StripColumnX(unit), 99, 16, 12), 1.5);
    QLabel* name =
        builder.label(kFirstNameId + unit, QString(), Du(StripColumnX(unit) + 16, 101, 36, 9),
                      UnitToolTip(QStringLiteral("Name"), unit));
    QFont nameFont = name->font();
    nameFont.setBold(true);
    name->setFont(nameFont);
    units_[unit].name = name;
    QLabel* mark =
        builder.label(0, QStringLiteral("Stop owed"), Du(StripColumnX(unit) + 16, 101, 36, 9),
                      UnitControlName("Stop owed", unit));
    QFont font = mark->font();
    font.setBold(true);
    mark->setFont(font);
    QPalette palette = mark->palette();
    palette.setColor(QPalette::WindowText, kStopOwedText);
    mark->setPalette(palette);
    SetUnitToolTip(mark, QStringLiteral("Stop owed"), unit);
    mark->hide();
    units_[unit].stopOwed = mark;
}

// "Stop owed" stands in the name's place while the unit owes a stop.
void UnitStrip::showNameOrStopOwed(int unit) {
    const Unit& shown = units_[unit];
    shown.stopOwed->setVisible(!shown.stopOwedText.isEmpty());
    shown.name->setVisible(shown.stopOwedText.isEmpty());
}

void UnitStrip::setName(int unit, const QString& name) {
    QLabel* label = units_[unit].name;
    label->setText(label->fontMetrics().elidedText(name, Qt::ElideRight, label->width()));
    const QString whole =
        name.isEmpty() ? UnitToolTip(QStringLiteral("Name"), unit) : UnitToolTip(name, unit);
    label->setToolTip(whole);
    label->setAccessibleName(whole);
}

void UnitStrip::setInTake(int unit, bool inTake) {
    Unit& shown = units_[unit];
    shown.inTake->setChecked(inTake);
    shown.outOfTake->setVisible(!inTake);
    shown.outOfTake->raise();
    shown.number->setEnabled(inTake);
    shown.name->setEnabled(inTake);
    describeStatus(unit);
}

void UnitStrip::setStopOwed(int unit, const QString& text) {
    Unit& shown = units_[unit];
    shown.stopOwedText = text;
    showNameOrStopOwed(unit);
    SetUnitToolTip(shown.stopOwed, text.isEmpty() ? QStringLiteral("Stop owed") : text, unit);
    shown.stopOwed->setAccessibleDescription(text);
    describeStatus(unit);
}

void UnitStrip::setAlarm(int unit, bool alarm) {
    QPushButton* connect = units_[unit].connect;
    QPalette palette = connect->parentWidget()->palette();
    if (alarm) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Button, kFaultFace);
            palette.setColor(group, QPalette::ButtonText, Qt::white);
        }
    }
    // The style sheet first: taking one away gives the control back the palette it had before.
    ShowFaultFace(connect, alarm);
    connect->setPalette(palette);
}

void UnitStrip::setConnectText(int unit, const QString& text) {
    SetStateText(units_[unit].connect, text);
}

void UnitStrip::setStatusText(int unit, const QString& text) {
    units_[unit].statusText = text;
    units_[unit].status->setText(LiteralCaption(text));
    reported(unit);
    describeStatus(unit);
}

void UnitStrip::setFrameText(int unit, const QString& text) {
    // A unit lost in the middle of a poll has its frame box emptied: the box keeps the last
    // frame the unit reported instead, greyed with its time, like the status button.
    if (!units_[unit].live) {
        return;
    }
    // The poll gives most frame boxes the text they already show; that costs no repaint and
    // keeps a selection in the box.
    if (units_[unit].frame->text() != text) {
        units_[unit].frame->setText(text);
    }
    reported(unit);
}

void UnitStrip::setLook(int unit, UnitLook look) {
    QPushButton* status = units_[unit].status;
    units_[unit].look = look;
    status->setPalette(StripPalette(status->parentWidget()->palette(), ColoursOf(look)));
    describeStatus(unit);
}

void UnitStrip::setLive(int unit, bool live) {
    // The core calls a unit live only right after it reported.
    units_[unit].live = live;
    reported(unit);
    showLiveness(unit);
}

void UnitStrip::reported(int unit) {
    // Status texts of a unit reporting again arrive just before it is called live.
    if (units_[unit].live) {
        units_[unit].lastReport = clock_();
    }
}

void UnitStrip::showLiveness(int unit) {
    Unit& shown = units_[unit];
    shown.status->setEnabled(shown.live);
    // A lost unit's status button keeps the fault face, solid, while it is stale.
    if (ShowFaultFace(shown.status, !shown.live && shown.look == UnitLook::Fault)) {
        setLook(unit, shown.look);
    }
    shown.frame->setEnabled(shown.live);
    shown.status->setToolTip(UnitToolTip(QStringLiteral("Status"), unit) + stalenessNote(unit) +
                             healthNote(unit));
    shown.frame->setToolTip(UnitToolTip(QStringLiteral("Frame count"), unit) + stalenessNote(unit));
    describeStatus(unit);
}

void UnitStrip::describeStatus(int unit) {
    const Unit& shown = units_[unit];
    QStringList parts;
    if (!shown.statusText.isEmpty()) {
        parts << shown.statusText;
    }
    parts << QLatin1String(LookInWords(shown.look));
    if (!shown.stopOwedText.isEmpty()) {
        parts << shown.stopOwedText;
    }
    if (shown.inTake != nullptr && !shown.inTake->isChecked()) {
        parts << QStringLiteral("out of the take");
    }
    shown.status->setAccessibleDescription(parts.join(QStringLiteral(", ")) + stalenessNote(unit) +
                                           healthNote(unit));
}

void UnitStrip::setHealth(int unit, const QString& health) {
    if (units_[unit].health != health) {
        units_[unit].health = health;
        showLiveness(unit);
    }
}

QString UnitStrip::healthNote(int unit) const {
    const QString& health = units_[unit].health;
    return health.isEmpty() ? QString() : QStringLiteral("\n") + health;
}

// ": last known at HH:MM:SS" for a unit that is not live, nothing for a live one.
QString UnitStrip::stalenessNote(int unit) const {
    const Unit& shown = units_[unit];
    if (shown.live) {
        return {};
    }
    if (!shown.lastReport.isValid()) {
        return QStringLiteral(": not reported yet");
    }
    return QStringLiteral(": last known at ") +
           shown.lastReport.toString(QStringLiteral("hh:mm:ss"));
}

}  // namespace orvanta::ui

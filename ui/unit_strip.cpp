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
#include "ui/layout_scale.h"
#include "ui/theme.h"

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
const QColor kFaultFace = FaceOf(Face::Fault).face;

// A status button's face and caption colours for a look; an idle unit keeps the style's own.
std::optional<StateFace> ColoursOf(UnitLook look) {
    switch (look) {
        case UnitLook::Ready:
            return FaceOf(Face::Ready);
        case UnitLook::Moving:
            return FaceOf(Face::Moving);
        case UnitLook::Fault:
            return FaceOf(Face::Fault);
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

// The palette of a status button or frame box, from the one it inherits: the look's colours
// while live, a faded face and the theme's greyed texts once stale.
QPalette StripPalette(QPalette palette, std::optional<StateFace> colours) {
    if (colours) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Button, colours->face);
            palette.setColor(group, QPalette::ButtonText, colours->caption);
        }
        // A fault stays a fault when stale: faded, it read as a paler healthy unit.
        const StateFace stale =
            colours->face == kFaultFace ? *colours : StaleFaceOf(*colours, palette);
        palette.setColor(QPalette::Disabled, QPalette::Button, stale.face);
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, stale.caption);
    }
    return palette;
}

// The fault face drawn solid: a style's gradient lightens the red until white on it falls short
// of 4.5:1.
QString FaultFaceSheet() {
    return QStringLiteral(
               "QPushButton { background: %1; color: white; border: 1px solid #7F1919; "
               "border-radius: 2px; }")
        .arg(kFaultFace.name());
}

// Puts the solid fault face on the button or takes it away; either way the button keeps its own
// font (a style sheet would leave the application's behind). The caller sets the palette
// afterwards, since taking a style sheet away restores the one it found. False when the button
// already showed that face.
bool ShowFaultFace(QPushButton* button, bool fault) {
    if (fault == !button->styleSheet().isEmpty()) {
        return false;
    }
    const QFont font = button->font();
    button->setStyleSheet(fault ? FaultFaceSheet() : QString());
    button->setFont(font);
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
        painter.fillRect(rect(),
                         QBrush(ColoursOf(ThemeOf(palette())).outOfTakeHatch, Qt::BDiagPattern));
    }
};

// `factor` times `font`, bold: frame counts and unit numbers read from across the set.
QFont Large(QFont font, double factor) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(true);
    return font;
}

// Frame digits are larger than the run states above them.
constexpr double kFrameFontScale = 1.2;
constexpr double kNumberFontScale = 1.5;
// The rows' captions name what the operator reads below them once: smaller than the page font.
constexpr double kCaptionFontScale = 0.8;
// Between two rows, and what a box's frame and margins take around its text, in pixels.
constexpr int kRowGap = 1;
constexpr int kBoxFrame = 8;

QFont FrameFont(const LayoutScale& scale) {
    return Large(scale.headFont, kFrameFontScale);
}

QFont CaptionFont(const LayoutScale& scale) {
    QFont font = scale.pageFont;
    font.setPointSizeF(font.pointSizeF() * kCaptionFontScale);
    return font;
}

// The strip's rows at a scale, their tops and heights in pixels.
struct StripRows {
    std::array<int, 3> captionTop{};
    int captionHeight = 0;
    int connectTop = 0;
    int buttonHeight = 0;
    int statusTop = 0;
    int statusHeight = 0;
    int frameTop = 0;
    int frameHeight = 0;
    int footerTop = 0;
    int footerHeight = 0;
    int takeTop = 0;
    int height = 0;
};

StripRows RowsAt(const LayoutScale& scale) {
    StripRows rows;
    int y = kRowGap;
    const auto row = [&y](int& top, int height) {
        top = y;
        y += height + kRowGap;
    };
    rows.captionHeight = QFontMetrics(CaptionFont(scale)).height();
    rows.buttonHeight =
        std::max(scale.touchHeight(), QFontMetrics(scale.pageFont).height() + kBoxFrame);
    rows.statusHeight = std::max(
        rows.buttonHeight, QFontMetrics(StateCaptionFont(scale.headFont)).height() + kBoxFrame);
    rows.frameHeight = QFontMetrics(FrameFont(scale)).height() + kBoxFrame;
    rows.footerHeight = QFontMetrics(Large(scale.pageFont, kNumberFontScale)).height();
    row(rows.captionTop[0], rows.captionHeight);
    row(rows.connectTop, rows.buttonHeight);
    row(rows.captionTop[1], rows.captionHeight);
    row(rows.statusTop, rows.statusHeight);
    row(rows.captionTop[2], rows.captionHeight);
    row(rows.frameTop, rows.frameHeight);
    row(rows.footerTop, rows.footerHeight);
    row(rows.takeTop, rows.buttonHeight);
    rows.height = y;
    return rows;
}

}  // namespace

int UnitStrip::heightAt(const LayoutScale& scale) {
    return RowsAt(scale).height;
}

void UnitStrip::layOut(const LayoutScale& scale) {
    const StripRows rows = RowsAt(scale);
    const DialogUnits columns = scale.pageUnits();
    const auto across = [&columns](int x, int width, int top, int height) {
        const QRect place = columns.toPixels(x, 0, width, 0);
        return QRect(place.x(), top, place.width(), height);
    };
    for (std::size_t row = 0; row < rowCaptions_.size(); ++row) {
        rowCaptions_[row]->setFont(CaptionFont(scale));
        rowCaptions_[row]->setGeometry(across(4, 96, rows.captionTop[row], rows.captionHeight));
        rowCaptions_[row]->adjustSize();
    }
    for (int unit = 0; unit < kUnitCount; ++unit) {
        Unit& shown = units_[unit];
        const int x = StripColumnX(unit);
        shown.connect->setFont(scale.pageFont);
        shown.connect->setGeometry(across(x, kUnitColumnWidth, rows.connectTop, rows.buttonHeight));
        shown.status->setFont(StateCaptionFont(scale.headFont));
        shown.status->setGeometry(across(x, unit == 2 ? kUnitColumnWidth + 1 : kUnitColumnWidth,
                                         rows.statusTop, rows.statusHeight));
        shown.frame->setFont(FrameFont(scale));
        shown.frame->setGeometry(across(x, kUnitColumnWidth, rows.frameTop, rows.frameHeight));
        shown.number->setFont(Large(scale.pageFont, kNumberFontScale));
        shown.number->setGeometry(across(x, 16, rows.footerTop, rows.footerHeight));
        QFont nameFont = scale.pageFont;
        nameFont.setBold(true);
        for (QLabel* beside : {shown.name, shown.stopOwed, shown.age}) {
            beside->setFont(nameFont);
            beside->setGeometry(across(x + 16, 36, rows.footerTop, rows.footerHeight));
        }
        setName(unit, shown.fullName);
        shown.inTake->setFont(scale.pageFont);
        shown.inTake->setGeometry(across(x, kUnitColumnWidth, rows.takeTop, rows.buttonHeight));
        shown.outOfTake->setGeometry(across(x - 1, kUnitColumnWidth + 2, rows.connectTop - kRowGap,
                                            rows.takeTop - rows.connectTop));
    }
}

UnitStrip::UnitStrip(DialogBuilder& builder, const std::function<void(int unit)>& disconnect,
                     const std::function<void(int unit, bool inTake)>& switchTake) {
    rowCaptions_ = {builder.label(0, QStringLiteral("Connected Tarlo Systems"), Du(4, 8, 96, 8)),
                    builder.label(0, QStringLiteral("Statuses"), Du(4, 36, 62, 8)),
                    builder.label(0, QStringLiteral("Frame Count"), Du(4, 64, 57, 8))};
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
        // In the frame font, the width of the column (layOut).
        units_[unit].frame = builder.numberEdit(kFrameCountIds[unit],
                                                Du(StripColumnX(unit), 74, kUnitColumnWidth, 24),
                                                UnitControlName("Frame count", unit));
        units_[unit].frame->setReadOnly(true);
        // A click may still select its digits; the Tab key passes it by.
        units_[unit].frame->setFocusPolicy(Qt::ClickFocus);
    }
    for (int unit = 0; unit < kUnitCount; ++unit) {
        buildFooter(builder, unit);
    }
    restyle();
}

void UnitStrip::restyle() {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        Unit& shown = units_[unit];
        const QPalette inherited = shown.frame->parentWidget()->palette();
        shown.frame->setPalette(StripPalette(inherited, std::nullopt));
        QPalette owed = inherited;
        owed.setColor(QPalette::WindowText, ColoursOf(ThemeOf(inherited)).stopOwedText);
        shown.stopOwed->setPalette(owed);
        // The age of texts no longer current, in the theme's greyed text.
        QPalette aged = inherited;
        aged.setColor(QPalette::WindowText,
                      inherited.color(QPalette::Disabled, QPalette::WindowText));
        shown.age->setPalette(aged);
        setAlarm(unit, shown.alarm);
        setLook(unit, shown.look);
        showLiveness(unit);
    }
}

// Below the frame count: the unit's number, large, and beside it "Stop owed" while a stop is
// owed, else the age of texts that are not current, else the unit's name.
void UnitStrip::buildFooter(DialogBuilder& builder, int unit) {
    units_[unit].number = UnitNumber(builder, unit, Du(StripColumnX(unit), 99, 16, 12), 1.5);
    units_[unit].name =
        builder.label(kFirstNameId + unit, QString(), Du(StripColumnX(unit) + 16, 101, 36, 9),
                      UnitToolTip(QStringLiteral("Name"), unit));
    QLabel* mark =
        builder.label(0, QStringLiteral("Stop owed"), Du(StripColumnX(unit) + 16, 101, 36, 9),
                      UnitControlName("Stop owed", unit));
    SetUnitToolTip(mark, QStringLiteral("Stop owed"), unit);
    mark->hide();
    units_[unit].stopOwed = mark;
    QLabel* age = builder.label(0, QString(), Du(StripColumnX(unit) + 16, 101, 36, 9),
                                UnitControlName("State age", unit));
    SetUnitToolTip(age, QStringLiteral("How old its state and frame are"), unit);
    age->hide();
    units_[unit].age = age;
}

// "Stop owed" stands in the name's place while the unit owes a stop; else the age of its texts
// while they are not current.
void UnitStrip::showFooterText(int unit) {
    const Unit& shown = units_[unit];
    const bool owed = !shown.stopOwedText.isEmpty();
    const bool aged = !owed && !shown.live && !shown.ageText.isEmpty();
    shown.stopOwed->setVisible(owed);
    shown.age->setVisible(aged);
    shown.name->setVisible(!owed && !aged);
}

// The status caption is marked "?" while the unit is not live: its last report, not what it does
// now. The frame count keeps its digits in place, greyed, with their age right under them.
void UnitStrip::showCaption(int unit) {
    const Unit& shown = units_[unit];
    const bool marked = !shown.live && !shown.statusText.isEmpty();
    const QString caption =
        LiteralCaption(marked ? shown.statusText + QLatin1Char('?') : shown.statusText);
    if (shown.status->text() != caption) {
        shown.status->setText(caption);
    }
}

void UnitStrip::setStateAge(int unit, const QString& age) {
    Unit& shown = units_[unit];
    if (shown.ageText == age) {
        return;
    }
    shown.ageText = age;
    shown.age->setText(age);
    shown.age->setAccessibleDescription(age);
    showFooterText(unit);
    describeStatus(unit);
}

void UnitStrip::setName(int unit, const QString& name) {
    units_[unit].fullName = name;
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
    showFooterText(unit);
    SetUnitToolTip(shown.stopOwed, text.isEmpty() ? QStringLiteral("Stop owed") : text, unit);
    shown.stopOwed->setAccessibleDescription(text);
    describeStatus(unit);
}

void UnitStrip::setAlarm(int unit, bool alarm) {
    units_[unit].alarm = alarm;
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
    showCaption(unit);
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
    showCaption(unit);
    showFooterText(unit);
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
    if (!shown.live && !shown.ageText.isEmpty()) {
        parts << shown.ageText;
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

#include "ui/machine_state_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "ui/console_text.h"
#include "ui/dialog_controls.h"
#include "ui/layout_scale.h"
#include "ui/theme.h"

namespace orvanta::ui {

namespace {

// The stop colour, the fault red of the strip: white on it is 5.6:1.
const QColor kStopFace = FaceOf(Face::StopButton).face;
// What moves: the strip's amber, black on it 13:1.
const QColor kMovingFace = FaceOf(Face::Moving).face;
// An alarm waiting: a darker red, white on it 6.6:1.
const QColor kAlarmFace = FaceOf(Face::Alarm).face;
// An alarm acknowledged whose condition still stands: a pale red, black on it 13:1.
const QColor kAcknowledgedFace = FaceOf(Face::AlarmAcknowledged).face;
// How many of the newest messages the bar has room for; the hover text holds all. The alarm
// list has room for as many lines and scrolls beyond them.
constexpr int kMessagesShown = 2;
constexpr int kAlarmLinesInView = 2;

// Around the bar's parts and between its lines, in pixels.
constexpr int kRowMargin = 3;
constexpr int kLineMargins = 2;
constexpr int kLineSpacing = 1;
constexpr int kAlarmMargin = 2;

QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

int LineHeight(const QFont& font) {
    return QFontMetrics(font).lineSpacing() + kLineMargins;
}

// The alarm list's height: room for its lines in view, the rest scrolls.
int AlarmListHeight(const QFont& font) {
    return kAlarmLinesInView * QFontMetrics(font).lineSpacing() + kLineMargins;
}

// A face of its own behind the label's text, or the window's own grey without one.
void Paint(QWidget* widget, std::optional<QColor> face) {
    QPalette palette = widget->parentWidget()->palette();
    if (face) {
        palette.setColor(QPalette::Window, *face);
        const QColor text = face->lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
        palette.setColor(QPalette::WindowText, text);
    }
    widget->setAutoFillBackground(face.has_value());
    widget->setPalette(palette);
}

QLabel* TextLine(const QFont& font, const QString& accessibleName) {
    auto* label = new QLabel;
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(accessibleName);
    label->setContentsMargins(4, kLineMargins / 2, 4, kLineMargins / 2);
    // The bar shares its width by the stretch of its parts, never by the length of a text: a
    // long one is cut, and its hover text holds it whole.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QStringList NewestFirst(const std::vector<std::string>& oldestFirst) {
    QStringList lines;
    for (auto text = oldestFirst.rbegin(); text != oldestFirst.rend(); ++text) {
        lines << FromConsoleText(*text);
    }
    return lines;
}

// The label shows `lines` when it changed, and is described by the same text.
void ShowLines(QLabel* label, const QStringList& lines, const QString& hover) {
    const QString text = lines.join(QLatin1Char('\n'));
    if (label->text() != text) {
        label->setText(text);
        label->setAccessibleDescription(text);
    }
    label->setToolTip(hover);
}

}  // namespace

MachineStateBar::MachineStateBar(MachineState& state, const std::function<void()>& stop,
                                 QWidget* parent)
    : QFrame(parent), state_(state) {
    setObjectName(QStringLiteral("machineStateBar"));
    setAccessibleName(QStringLiteral("Machine state"));
    setFrameShape(QFrame::StyledPanel);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(4, kRowMargin, 4, kRowMargin);
    buildStopButton(stop);
    buildTexts();
    buildAlarms();
    refresh();
}

// As high as its texts at their fullest: the pages below do not move as alarms come and go.
int MachineStateBar::heightAt(const LayoutScale& scale) {
    const QFont state = Bold(scale.headFont);
    const int texts = 2 * LineHeight(state) +
                      NewestLines::heightFor(scale.pageFont, kMessagesShown) + 2 * kLineSpacing;
    const int alarms =
        AlarmListHeight(state) + kLineSpacing + scale.touchHeight() + 2 * kAlarmMargin;
    const int frame = QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return std::max({texts, alarms, 2 * scale.touchHeight()}) + 2 * kRowMargin + 2 * frame;
}

void MachineStateBar::layOut(const LayoutScale& scale, int width) {
    const QFont state = Bold(scale.headFont);
    stop_->setFont(state);
    stop_->setMinimumHeight(scale.touchHeight());
    summary_->setFont(state);
    stopConfirmation_->setFont(state);
    messages_->setLineFont(scale.pageFont);
    alarms_->setFont(state);
    alarms_->setFixedHeight(AlarmListHeight(state));
    shownAlarms_.clear();
    acknowledge_->setFont(scale.pageFont);
    acknowledge_->setMinimumHeight(scale.touchHeight());
    setFixedSize(width, heightAt(scale));
}

void MachineStateBar::buildStopButton(const std::function<void()>& stop) {
    stop_ = new QPushButton(QStringLiteral("STOP (Esc)"));
    stop_->setObjectName(QStringLiteral("barStop"));
    stop_->setAccessibleName(QStringLiteral("Stop every unit"));
    stop_->setToolTip(QStringLiteral(
        "Stop every unit, as Esc, Space, back-quote and the middle mouse button do anywhere"));
    NeverDefault(stop_);
    stop_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                        "border: 2px solid #7F1919; border-radius: 4px; "
                                        "padding: 4px 10px; }"
                                        "QPushButton:focus { border-color: #0A4A94; }")
                             .arg(kStopFace.name()));
    stop_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    QObject::connect(stop_, &QPushButton::clicked, stop_, stop);
    row_->addWidget(stop_);
}

void MachineStateBar::buildTexts() {
    auto* texts = new QVBoxLayout;
    texts->setSpacing(kLineSpacing);
    summary_ = TextLine(Bold(font()), QStringLiteral("What moves and runs"));
    stopConfirmation_ = TextLine(Bold(font()), QStringLiteral("Last stop"));
    messages_ = new NewestLines(font(), QStringLiteral("Messages"), kMessagesShown);
    texts->addWidget(summary_);
    texts->addWidget(stopConfirmation_);
    texts->addWidget(messages_);
    texts->addStretch();
    row_->addLayout(texts, 1);
}

void MachineStateBar::buildAlarms() {
    alarmBox_ = new QWidget;
    alarmBox_->setObjectName(QStringLiteral("barAlarms"));
    // The lines over the whole width, Acknowledge under them at the right.
    auto* column = new QVBoxLayout(alarmBox_);
    column->setContentsMargins(4, kAlarmMargin, 4, kAlarmMargin);
    column->setSpacing(kLineSpacing);
    buildAlarmList();
    acknowledge_ = new QPushButton(QStringLiteral("Acknowledge"));
    acknowledge_->setObjectName(QStringLiteral("barAcknowledge"));
    acknowledge_->setAccessibleName(QStringLiteral("Acknowledge the alarms"));
    acknowledge_->setToolTip(QStringLiteral(
        "The alarms have been read: those cleared leave the bar, those still standing stay "
        "(the Log keeps them all)"));
    NeverDefault(acknowledge_);
    QObject::connect(acknowledge_, &QPushButton::clicked, this, [this] {
        state_.acknowledgeAlarms();
        refresh();
    });
    column->addWidget(alarms_, 1);
    column->addWidget(acknowledge_, 0, Qt::AlignRight);
    row_->addWidget(alarmBox_, 1);
}

// Every alarm, newest first, each wrapped whole; its scroll bar, shown once they do not fit,
// scrolls the list at a tap.
void MachineStateBar::buildAlarmList() {
    alarms_ = new QListWidget;
    alarms_->setObjectName(QStringLiteral("barAlarmList"));
    alarms_->setAccessibleName(QStringLiteral("Alarms"));
    alarms_->setFont(Bold(font()));
    alarms_->setWordWrap(true);
    alarms_->setSelectionMode(QAbstractItemView::NoSelection);
    alarms_->setFocusPolicy(Qt::NoFocus);
    alarms_->setFrameShape(QFrame::NoFrame);
    alarms_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    alarms_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    alarms_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    alarms_->setFixedHeight(AlarmListHeight(alarms_->font()));
}

void MachineStateBar::addTrailingWidget(QWidget* widget) {
    row_->addWidget(widget);
    // Tab reaches it right after the bar's own controls.
    setTabOrder(acknowledge_, widget);
}

void MachineStateBar::refresh() {
    // A summary too long for the bar is cut; its hover text holds it whole.
    const QString summary = FromConsoleText(state_.summary());
    ShowLines(summary_, {summary}, summary);
    Paint(summary_, state_.moving() ? std::optional<QColor>(kMovingFace) : std::nullopt);
    const QString stopped = FromConsoleText(state_.stopConfirmation());
    ShowLines(stopConfirmation_, {stopped}, stopped);
    stopConfirmation_->setVisible(!state_.stopConfirmation().empty());
    messages_->showTexts(NewestFirst(state_.messages()), NewestLines::Order::OldestFirst);
    showAlarms();
}

namespace {

// "18:20:01 Tarlo 4: Lost: ... (acknowledged)": an alarm's text says its states in words too.
QString AlarmLine(const MachineState::Alarm& alarm) {
    QString line = FromConsoleText(alarm.text);
    if (alarm.acknowledged) {
        line += QStringLiteral(" (acknowledged)");
    }
    return line;
}

// One alarm's row: waiting for Acknowledge in bold white on the alarm red, acknowledged and still
// standing in regular black on the calmer face.
void ShowAlarm(QListWidgetItem* item, const MachineState::Alarm& alarm, const QFont& font) {
    item->setText(AlarmLine(alarm));
    QFont rowFont = font;
    rowFont.setBold(!alarm.acknowledged);
    item->setFont(rowFont);
    item->setBackground(alarm.acknowledged ? kAcknowledgedFace : kAlarmFace);
    item->setForeground(alarm.acknowledged ? QColor(Qt::black) : QColor(Qt::white));
}

}  // namespace

// Newest first, every one of them; the list is redrawn only when an alarm changed.
void MachineStateBar::showAlarms() {
    const std::deque<MachineState::Alarm>& alarms = state_.alarms();
    QStringList lines;
    for (auto alarm = alarms.rbegin(); alarm != alarms.rend(); ++alarm) {
        lines << AlarmLine(*alarm);
    }
    const int waiting = state_.unacknowledgedAlarms();
    if (lines != shownAlarms_) {
        shownAlarms_ = lines;
        alarms_->clear();
        for (auto alarm = alarms.rbegin(); alarm != alarms.rend(); ++alarm) {
            ShowAlarm(new QListWidgetItem(alarms_), *alarm, alarms_->font());
        }
        alarms_->setAccessibleDescription(lines.join(QLatin1Char('\n')));
    }
    acknowledge_->setText(QStringLiteral("Acknowledge %1").arg(waiting));
    acknowledge_->setVisible(waiting > 0);
    alarmBox_->setVisible(!alarms.empty());
    const QColor face = waiting > 0 ? kAlarmFace : kAcknowledgedFace;
    Paint(alarmBox_, face);
    // The list stands on the box's face, not on the white of a text field.
    QPalette palette = alarms_->palette();
    palette.setColor(QPalette::Base, face);
    alarms_->setPalette(palette);
}

}  // namespace orvanta::ui

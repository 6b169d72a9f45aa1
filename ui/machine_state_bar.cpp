#include "ui/machine_state_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "ui/console_text.h"
#include "ui/dialog_controls.h"

namespace orvanta::ui {

namespace {

// The stop colour, the fault red of the strip: white on it is 5.6:1.
const QColor kStopFace(0xC6, 0x28, 0x28);
// What moves: the strip's amber, black on it 13:1.
const QColor kMovingFace(0xFF, 0xC8, 0x57);
// An alarm waiting: a darker red, white on it 6.6:1.
const QColor kAlarmFace(0xB7, 0x1C, 0x1C);
// How many of the newest messages and alarms the bar has room for; the hover text holds all.
constexpr int kMessagesShown = 2;
constexpr int kAlarmsShown = 3;

QFont Enlarged(QFont font, double factor, bool bold) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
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
    label->setContentsMargins(4, 1, 4, 1);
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
    row_->setContentsMargins(4, 3, 4, 3);
    buildStopButton(stop);
    buildTexts();
    buildAlarms();
    setFixedHeight(roomNeeded());
    refresh();
}

// As high as its texts at their fullest: the pages below do not move as alarms come and go.
int MachineStateBar::roomNeeded() const {
    const auto lines = [](const QLabel* label, int count) {
        return count * label->fontMetrics().lineSpacing() + label->contentsMargins().top() +
               label->contentsMargins().bottom();
    };
    const int texts = lines(summary_, 1) + lines(stopConfirmation_, 1) + messages_->height() +
                      2 * row_->spacing();
    const int alarms = alarms_->height() + acknowledge_->sizeHint().height() + 5;
    const QMargins margins = row_->contentsMargins();
    return std::max({texts, alarms, stop_->sizeHint().height()}) + margins.top() +
           margins.bottom() + 2 * frameWidth();
}

void MachineStateBar::buildStopButton(const std::function<void()>& stop) {
    stop_ = new QPushButton(QStringLiteral("STOP (Esc)"));
    stop_->setObjectName(QStringLiteral("barStop"));
    stop_->setAccessibleName(QStringLiteral("Stop every unit"));
    stop_->setToolTip(QStringLiteral(
        "Stop every unit, as Esc, Space, back-quote and the middle mouse button do anywhere"));
    stop_->setFont(Enlarged(font(), 1.5, true));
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
    texts->setSpacing(1);
    summary_ = TextLine(Enlarged(font(), 1.5, true), QStringLiteral("What moves and runs"));
    stopConfirmation_ = TextLine(Enlarged(font(), 1.0, true), QStringLiteral("Last stop"));
    messages_ = new NewestLines(font(), QStringLiteral("Messages"), kMessagesShown, false);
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
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(1);
    alarms_ =
        new NewestLines(Enlarged(font(), 1.0, true), QStringLiteral("Alarms"), kAlarmsShown, true);
    acknowledge_ = new QPushButton(QStringLiteral("Acknowledge"));
    acknowledge_->setObjectName(QStringLiteral("barAcknowledge"));
    acknowledge_->setAccessibleName(QStringLiteral("Acknowledge the alarms"));
    acknowledge_->setToolTip(
        QStringLiteral("The alarms shown have been read: they leave the bar (the Log keeps them)"));
    NeverDefault(acknowledge_);
    QObject::connect(acknowledge_, &QPushButton::clicked, this, [this] {
        state_.acknowledgeAlarms();
        refresh();
    });
    column->addWidget(alarms_, 1);
    column->addWidget(acknowledge_, 0, Qt::AlignRight);
    row_->addWidget(alarmBox_, 1);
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

// Newest first; the hover text lists every alarm waiting.
void MachineStateBar::showAlarms() {
    QStringList newestFirst;
    for (auto alarm = state_.alarms().rbegin(); alarm != state_.alarms().rend(); ++alarm) {
        newestFirst << FromConsoleText(alarm->text);
    }
    const bool any = !newestFirst.isEmpty();
    alarms_->showTexts(newestFirst, NewestLines::Order::NewestFirst);
    acknowledge_->setText(any ? QStringLiteral("Acknowledge %1").arg(newestFirst.size())
                              : QStringLiteral("Acknowledge"));
    alarmBox_->setVisible(any);
    Paint(alarmBox_, any ? std::optional<QColor>(kAlarmFace) : std::nullopt);
}

}  // namespace orvanta::ui

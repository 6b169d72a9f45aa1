#include "ui/step_page_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <functional>

#include "ui/console_text.h"
#include "ui/dialog_controls.h"

namespace orvanta::ui {

namespace {

constexpr int kPageWidth = 381;
constexpr int kPageHeight = 227;

constexpr int kProgressLineId = 1310;
constexpr int kResumeId = 1311;

constexpr std::array<int, kUnitCount> kCameraIds{1103, 1104, 1105, 1106, 1192,
                                                 1193, 1194, 1195, 1196, 1197};

// A setting box with the label above it; the label's caption is also the box's accessible name.
struct SettingBoxLayout {
    StepSetting setting;
    int id;
    const char* caption;
    int labelX, labelY, labelWidth;
    int boxX;
};

constexpr std::array<SettingBoxLayout, 4> kSettingBoxes{{
    {StepSetting::PauseBeforeTake, 1147, "Pause Before Take", 42, 38, 61, 52},
    {StepSetting::StartFrame, 1091, "Start Frame", 130, 38, 39, 131},
    {StepSetting::FramesPerTake, 1084, "Frames Per Take", 203, 41, 57, 210},
    {StepSetting::FramesPerStep, 1086, "Frames Per Step", 281, 39, 57, 289},
}};

bool IsOperatorInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            return false;
    }
}

// Read-only boxes show their text from its start, however long it is.
void ShowFromStart(QLineEdit* box, std::string_view text) {
    box->setText(FromConsoleText(text));
    box->setCursorPosition(0);
}

}  // namespace

CStepPageDlg::CStepPageDlg(StepPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    // The tab gives the page more room than its layout size; the camera boxes of units 8 to 10
    // lie beyond that size and need it.
    SetLayoutMinimumSize(this, QSize(kPageWidth, kPageHeight));
    DialogBuilder builder(this, LayoutUnits(*this));
    buildCameraRow(builder);
    buildSettingBoxes(builder);
    // Continuous stands left of the Move Length box on the same row: the keyboard visits it first.
    buildContinuous(builder);
    buildMoveRange(builder);
    buildRunButtons(builder);
    buildProgress(builder);
    // The slider and its frame label are laid out for the page's own width, whatever room the
    // tab gives the page afterwards.
    page_.InitialiseView(*this, layoutWidth());
}

int CStepPageDlg::layoutWidth() const {
    return LayoutUnits(*this).xToPixels(kPageWidth);
}

// Laid out again in a new size, the frame label follows the slider's new length.
void CStepPageDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    page_.ResizeView(layoutWidth());
}

// The boxes stand under their units' columns of the strip above the pages (55 units apart), each
// with its unit's number beside it, so no box is nearer another unit's column than its own.
void CStepPageDlg::buildCameraRow(DialogBuilder& builder) {
    builder.label(0, QStringLiteral("Has Camera?"), Du(7, 7, 44, 8));
    for (int unit = 0; unit < kUnitCount; ++unit) {
        const int x = PageColumnX(unit) + 21;
        cameras_[unit] = builder.checkBox(kCameraIds[unit], QString(), Du(x, 19, 16, 10),
                                          QStringLiteral("Has camera unit %1").arg(unit + 1));
        UnitNumber(builder, unit, Du(x + 14, 19, 12, 10));
        SetUnitToolTip(cameras_[unit], QStringLiteral("Has camera"), unit);
        // However the box changes (mouse, keyboard, an assistive tool); the page's own ticks
        // are made with the box's signals blocked.
        connect(cameras_[unit], &QCheckBox::toggled, this,
                [this, unit](bool checked) { page_.CameraClicked(unit, checked); });
    }
}

void CStepPageDlg::buildSettingBoxes(DialogBuilder& builder) {
    for (const SettingBoxLayout& layout : kSettingBoxes) {
        const QString caption = QLatin1String(layout.caption);
        builder.label(0, caption, Du(layout.labelX, layout.labelY, layout.labelWidth, 8));
        QLineEdit* box = builder.numberEdit(layout.id, Du(layout.boxX, 51, 40, 14), caption);
        settingBox(layout.setting) = box;
        connect(box, &QLineEdit::textChanged, this,
                [this, setting = layout.setting](const QString& text) {
                    page_.SettingTextChanged(setting, text.toStdString());
                });
    }
}

void CStepPageDlg::buildMoveRange(DialogBuilder& builder) {
    builder.label(0, QStringLiteral("Move Length"), Du(202, 78, 42, 10));
    moveLength_ = builder.numberEdit(1111, Du(204, 96, 40, 14), QStringLiteral("Move Length"));
    moveLength_->setReadOnly(true);
    // Its texts besides numbers are shown whole; the box grows to the left, toward open space,
    // so the arrow from Upload still points at it.
    WidenToTexts(moveLength_, {QStringLiteral("Needs Upload"), QStringLiteral("Get Failed")});
    builder.label(0, QStringLiteral("<--"), Du(252, 97, 12, 8));
    QPushButton* upload = builder.button(1112, QStringLiteral("Upload"), Du(275, 96, 50, 14),
                                         QStringLiteral("Upload"));
    connect(upload, &QPushButton::clicked, this, [this] { page_.UploadMoveRange(); });
}

void CStepPageDlg::buildContinuous(DialogBuilder& builder) {
    continuous_ = builder.checkBox(1108, QStringLiteral("Continuous"), Du(53, 100, 52, 10),
                                   QStringLiteral("Continuous"));
    connect(continuous_, &QCheckBox::toggled, this,
            [this](bool checked) { page_.ContinuousClicked(checked); });
}

void CStepPageDlg::buildRunButtons(DialogBuilder& builder) {
    const struct {
        int id;
        const char* caption;
        int x;
        std::function<void()> operation;
    } buttons[] = {
        {1110, "Execute", 54, [this] { page_.sequencer().StartStepping(); }},
        {1115, "Goto", 128, [this] { page_.GotoWaitingUnits(); }},
        {1107, "Forward Step", 202, [this] { page_.sequencer().ForwardStep(); }},
        {1113, "Stop", 276, [this] { page_.sequencer().StopStepping(); }},
    };
    for (const auto& button : buttons) {
        const QString caption = QLatin1String(button.caption);
        QPushButton* control =
            builder.button(button.id, caption, Du(button.x, 125, 50, 14), caption);
        connect(control, &QPushButton::clicked, this, button.operation);
    }
}

void CStepPageDlg::buildProgress(DialogBuilder& builder) {
    progress_ = builder.slider(1109, Du(7, 147, 367, 15), QStringLiteral("Frame position"));
    // Only the run moves the slider: it stays enabled to be read, but takes no input.
    progress_->setFocusPolicy(Qt::NoFocus);
    progress_->installEventFilter(this);
    frameLabel_ = builder.label(1114, QString(), Du(7, 162, 18, 8), QStringLiteral("Frame label"));
    frameLabel_->setAlignment(Qt::AlignCenter);
    SetStateText(frameLabel_, QStringLiteral("0"));

    // In the free rows between the frame label and the Step Status box: two lines, for a run's
    // summary is longer than its figures.
    progressLine_ = builder.label(kProgressLineId, QString(), Du(7, 172, 367, 20),
                                  QStringLiteral("Run progress"));
    progressLine_->setWordWrap(true);
    progressLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    builder.label(0, QStringLiteral("Step Status"), Du(15, 198, 40, 8));
    stepStatus_ = builder.edit(1143, Du(67, 195, 293, 14), QStringLiteral("Step Status"));
    stepStatus_->setReadOnly(true);

    // Below the Step Status box, ending where it ends; shown only while a resume is offered.
    resume_ = builder.button(kResumeId, QString(), Du(242, 212, 118, 14), QStringLiteral("Resume"));
    resume_->hide();
    connect(resume_, &QPushButton::clicked, this, [this] { page_.sequencer().ResumeStepping(); });
}

QLineEdit*& CStepPageDlg::settingBox(StepSetting setting) {
    return settingBoxes_[static_cast<std::size_t>(setting)];
}

bool CStepPageDlg::eventFilter(QObject* watched, QEvent* event) {
    return watched == progress_ && IsOperatorInput(event->type());
}

void CStepPageDlg::setStepStatus(std::string_view text) {
    ShowFromStart(stepStatus_, text);
}

void CStepPageDlg::setCameraChecked(int unit, bool checked) {
    const QSignalBlocker quiet(cameras_[unit]);
    cameras_[unit]->setChecked(checked);
}

void CStepPageDlg::setContinuousChecked(bool checked) {
    const QSignalBlocker quiet(continuous_);
    continuous_->setChecked(checked);
}

void CStepPageDlg::setSettingText(StepSetting setting, std::string_view text) {
    settingBox(setting)->setText(FromConsoleText(text));
}

void CStepPageDlg::setMoveLengthText(std::string_view text) {
    ShowFromStart(moveLength_, text);
}

void CStepPageDlg::setSliderRange(int minimum, int maximum) {
    progress_->setRange(minimum, maximum);
}

void CStepPageDlg::setSliderPosition(int frame) {
    progress_->setValue(frame);
}

void CStepPageDlg::setFrameLabelText(std::string_view text) {
    SetStateText(frameLabel_, FromConsoleText(text));
}

int CStepPageDlg::frameLabelWidth() const {
    return frameLabel_->width();
}

void CStepPageDlg::moveFrameLabel(int left) {
    frameLabel_->move(left, frameLabel_->y());
}

void CStepPageDlg::setProgressText(std::string_view text) {
    SetStateText(progressLine_, FromConsoleText(text));
}

// Pressed, the button goes with its offer: the keyboard stays on the page, on the Step Status
// box's neighbour above it, rather than moving on to the window's Cancel.
void CStepPageDlg::setResumeCaption(std::string_view caption) {
    SetStateText(resume_, FromConsoleText(caption));
    if (caption.empty() && resume_->hasFocus()) {
        focusNextPrevChild(false);
    }
    resume_->setVisible(!caption.empty());
}

}  // namespace orvanta::ui

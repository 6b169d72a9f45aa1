#include "ui/orvanta_dialog.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "base/text_helpers.h"
#include "ui/about_dialog.h"
#include "ui/api_tab_ctrl.h"
#include "ui/browse_page_dialog.h"
#include "ui/connection_page_dialog.h"
#include "ui/dialog_controls.h"
#include "ui/program_icon.h"
#include "ui/step_page_dialog.h"

namespace orvanta::ui {

namespace {

constexpr std::array<int, kUnitCount> kConnectButtonIds{1042, 1044, 1045, 1046, 1150,
                                                        1151, 1152, 1153, 1154, 1155};
constexpr std::array<int, kUnitCount> kStatusButtonIds{1049, 1050, 1052, 1156, 1251,
                                                       1252, 1253, 1254, 1255, 1256};
constexpr std::array<int, kUnitCount> kFrameCountIds{1053, 1054, 1055, 1056, 1257,
                                                     1258, 1259, 1260, 1261, 1262};
constexpr int kTabControlId = 1048;
constexpr int kStatusLineId = 1047;
constexpr int kCancelId = 2;

bool IsStopKey(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Space || key == Qt::Key_QuoteLeft ||
           key == Qt::Key_AsciiTilde;
}

// +1 for the plus key, -1 for the minus key, 0 for any other.
int SpeedKeyDirection(int key) {
    if (key == Qt::Key_Plus || key == Qt::Key_Equal) {
        return 1;
    }
    if (key == Qt::Key_Minus || key == Qt::Key_Underscore) {
        return -1;
    }
    return 0;
}

// Plus and minus are typed into a text field that takes typing.
bool FocusIsInEditableText() {
    const auto* edit = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
    return edit != nullptr && !edit->isReadOnly();
}

}  // namespace

COrvantaDlg::COrvantaDlg(ConsoleSetup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)) {
    ConsoleContext& context = setup_.context;
    setWindowTitle(QStringLiteral("Multi Tarlo API v1.50"));
    setFont(DialogFont());
    setFixedSize(DialogUnits(font()).toPixels(558, 396));

    addAboutCommand();
    setWindowIcon(ProgramIcon());

    if (const std::uint32_t error = context.network.startup(); error != 0) {
        TraceSocketError(context.reporter, error, "WSA Start Up failed\n");
    }
    timers_ = setup_.makeTimers([this](int timerId) { supervisor_->onTimer(timerId); });
    supervisor_ = std::make_unique<UnitSupervisor>(context, *this, *timers_);
    connectionPage_ =
        std::make_unique<ConnectionPage>(*supervisor_, setup_.loadSettings(context.reporter));
    controlPage_ = std::make_unique<ControlPage>(context, *supervisor_);
    stepTimers_ =
        setup_.makeTimers([this](int timerId) { stepPage_->sequencer().onTimer(timerId); });
    stepPage_ = std::make_unique<StepPage>(context, *supervisor_, *stepTimers_);
    supervisor_->SetStepCanceller([this] { stepPage_->sequencer().CancelStepping(); });
    browseTimers_ =
        setup_.makeTimers([this](int timerId) { browsePage_->sync().onTimer(timerId); });
    browsePage_ = std::make_unique<BrowsePage>(context, *supervisor_, *browseTimers_);

    buildUnitStrip();
    buildPages();
    setup_.reporter.setBoxParent(this);
    setup_.reporter.registerStatusLine(statusLine_);
    supervisor_->Initialise();
    qApp->installEventFilter(this);
}

COrvantaDlg::~COrvantaDlg() {
    qApp->removeEventFilter(this);
    setup_.reporter.registerStatusLine(nullptr);
}

void COrvantaDlg::buildUnitStrip() {
    DialogBuilder builder(this, DialogUnits(font()));
    builder.label(0, QStringLiteral("Connected Tarlo Systems"), Du(4, 8, 96, 8));
    builder.label(0, QStringLiteral("Statuses"), Du(4, 36, 62, 8));
    builder.label(0, QStringLiteral("Frame Count"), Du(4, 64, 57, 8));
    for (int unit = 0; unit < kUnitCount; ++unit) {
        const int x = 5 + 55 * unit;
        connectButtons_[unit] = builder.button(kConnectButtonIds[unit], QStringLiteral("--"),
                                               Du(x, 19, 52, 14), UnitControlName("Connect", unit));
        SetStateText(connectButtons_[unit], QStringLiteral("--"));
        connect(connectButtons_[unit], &QPushButton::clicked, this,
                [this, unit] { supervisor_->DisconnectUnit(unit); });
        // Unit 3's status button is one unit wider in the layout.
        statusButtons_[unit] =
            builder.button(kStatusButtonIds[unit], QString(), Du(x, 46, unit == 2 ? 53 : 52, 14),
                           UnitControlName("Status", unit));
        frameCounts_[unit] = builder.edit(kFrameCountIds[unit], Du(x, 74, 40, 14),
                                          UnitControlName("Frame count", unit));
        frameCounts_[unit]->setReadOnly(true);
    }
    statusLine_ = builder.label(kStatusLineId, QStringLiteral("Tarlo Status?"),
                                Du(49, 379, 222, 10), QStringLiteral("Status line"));
    QPushButton* cancel = builder.button(kCancelId, QStringLiteral("Cancel"), Du(323, 375, 50, 14),
                                         QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void COrvantaDlg::buildPages() {
    DialogBuilder builder(this, DialogUnits(font()));
    tabs_ =
        builder.place(new ApiTabCtrl, kTabControlId, Du(4, 98, 546, 272), QStringLiteral("Pages"));
    tabs_->addPage(QStringLiteral("Connection"), 104, [this](QWidget* parent) {
        return new CConnectionPageDlg(*connectionPage_, parent);
    });
    tabs_->addPage(QStringLiteral("Control"), 103,
                   [this](QWidget* parent) { return new CControlPageDlg(*controlPage_, parent); });
    tabs_->addPage(QStringLiteral("Step"), 133,
                   [this](QWidget* parent) { return new CStepPageDlg(*stepPage_, parent); });
    tabs_->addPage(QStringLiteral("Browse"), 135, [this](QWidget* parent) {
        return new CBrowsePageDlg(*browsePage_, setup_.context, *timers_, parent);
    });
    tabs_->switchPage(0);
}

void COrvantaDlg::addAboutCommand() {
    // Window managers here offer no system menu to extend: the About command lives in the
    // window's context menu and on F1.
    auto* about = new QAction(QStringLiteral("&About Multi Tarlo Api..."), this);
    about->setShortcut(QKeySequence::HelpContents);
    connect(about, &QAction::triggered, this, &COrvantaDlg::showAbout);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void COrvantaDlg::showAbout() {
    CAboutDlg about(this);
    about.exec();
}

void COrvantaDlg::setConnectButtonText(int unit, std::string_view text) {
    SetStateText(connectButtons_[unit], FromConsoleText(text));
}

void COrvantaDlg::setStatusButtonText(int unit, std::string_view text) {
    SetStateText(statusButtons_[unit], FromConsoleText(text));
}

// Set at every poll, mostly to what it already shows: setting the same text again would only
// repaint the field and drop a selection the operator made in it.
void COrvantaDlg::setFrameCountText(int unit, std::string_view text) {
    const QString shown = FromConsoleText(text);
    if (frameCounts_[unit]->text() != shown) {
        frameCounts_[unit]->setText(shown);
    }
}

void COrvantaDlg::setStatusLook(int, UnitLook) {}

void COrvantaDlg::setUnitLive(int, bool) {}

// The console's own windows: the main window and every box or dialog it owns, so the stop keys
// and the middle button act inside an open message box too.
bool COrvantaDlg::isInsideThisWindow(QObject* watched) const {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    for (const QWidget* window = widget ? widget->window() : nullptr; window != nullptr;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        if (window == this) {
            return true;
        }
    }
    return false;
}

bool COrvantaDlg::handleKeyPress(const QKeyEvent& key) {
    if (!IsStopKey(key.key())) {
        return false;
    }
    // Consumed: Esc must not close the console and Space must not go on to press the
    // focused button once everything has stopped.
    if (!key.isAutoRepeat()) {
        supervisor_->StopKeyPressed();
    }
    return true;
}

bool COrvantaDlg::handleKeyRelease(const QKeyEvent& key) {
    if (IsStopKey(key.key())) {
        return true;
    }
    const int direction = SpeedKeyDirection(key.key());
    if (direction == 0 || key.isAutoRepeat() || FocusIsInEditableText()) {
        return false;
    }
    supervisor_->StepSpeed(direction);
    return true;
}

bool COrvantaDlg::eventFilter(QObject* watched, QEvent* event) {
    if (!isInsideThisWindow(watched)) {
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress:
            return handleKeyPress(static_cast<const QKeyEvent&>(*event));
        case QEvent::KeyRelease:
            return handleKeyRelease(static_cast<const QKeyEvent&>(*event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return handleMiddleButton(static_cast<const QMouseEvent&>(*event));
        default:
            return false;
    }
}

// The whole middle click is the console's: every press stops (the second click of a double
// click too), and no part of it reaches the control under the pointer, which would paste the
// selection into a text field.
bool COrvantaDlg::handleMiddleButton(const QMouseEvent& mouse) {
    if (mouse.button() != Qt::MiddleButton) {
        return false;
    }
    if (mouse.type() != QEvent::MouseButtonRelease) {
        QApplication::beep();
        supervisor_->StopKeyPressed();
    }
    return true;
}

}  // namespace orvanta::ui

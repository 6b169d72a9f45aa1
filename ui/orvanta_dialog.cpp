#include "ui/orvanta_dialog.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <utility>

#include "base/text_helpers.h"
#include "base/text_scan.h"
#include "console/jog_repeat.h"
#include "console/things_in_motion.h"
#include "pad/sdl_pads.h"
#include "pages/browse/browse_sync.h"
#include "settings/settings_save.h"
#include "ui/about_dialog.h"
#include "ui/api_tab_ctrl.h"
#include "ui/browse_page_dialog.h"
#include "ui/connection_page_dialog.h"
#include "ui/cues_page_dialog.h"
#include "ui/dialog_controls.h"
#include "ui/focus_ring.h"
#include "ui/log_page_dialog.h"
#include "ui/machine_state_bar.h"
#include "ui/program_icon.h"
#include "ui/quit_guard.h"
#include "ui/return_key_presses.h"
#include "ui/screen_fit.h"
#include "ui/step_page_dialog.h"
#include "ui/tap_for_details.h"
#include "ui/unit_strip.h"
#include "ui/window_place.h"

namespace orvanta::ui {

namespace {

constexpr int kTabControlId = 1048;
constexpr int kStepTabIndex = 2;
constexpr int kBrowseTabIndex = 3;
constexpr int kStatusLineId = 1047;
constexpr int kCancelId = 2;
constexpr int kDarkSwitchId = 1421;
constexpr int kFullScreenSwitchId = 1422;
// The window's width, and the height of the pages, the status line and Cancel below the strip
// and the machine-state bar, in dialog units.
constexpr int kWindowWidth = 558;
constexpr int kPagesHeight = 298;
// A zoom key changes the layout's size by this many per cent of its own.
constexpr int kZoomStep = 10;
constexpr double kOwnPoints = 8.0;

// What the main command of the page at `tabIndex` needs of the take: Execute's on the Step page,
// Browse All's on the Browse page, Shoot All's on the others.
TakeNeed MainCommandNeed(int tabIndex) {
    switch (tabIndex) {
        case kStepTabIndex:
            return TakeNeed::Run;
        case kBrowseTabIndex:
            return TakeNeed::Browse;
        default:
            return TakeNeed::ShootReady;
    }
}

// A window switch that is on wears the theme's selection colour, in either theme; a style sheet
// would draw it in the application's font, so it names the window's.
void ShowSwitchedOn(QPushButton* windowSwitch) {
    const QPalette& palette = windowSwitch->palette();
    const QFont& font = windowSwitch->window()->font();
    windowSwitch->setStyleSheet(
        QStringLiteral("QPushButton { font: %3pt \"%4\"; } QPushButton:checked { background: %1; "
                       "color: %2; border: 1px solid %2; border-radius: 2px; }")
            .arg(palette.color(QPalette::Highlight).name(),
                 palette.color(QPalette::HighlightedText).name())
            .arg(font.pointSizeF())
            .arg(font.family()));
}

bool IsStopKey(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Space || key == Qt::Key_QuoteLeft ||
           key == Qt::Key_AsciiTilde;
}

// How the log names a stop key.
const char* StopKeyName(int key) {
    switch (key) {
        case Qt::Key_Escape:
            return "Esc key";
        case Qt::Key_Space:
            return "Space key";
        default:
            return "Back-quote key";
    }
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

// Shift+Right (+1) and Shift+Left (-1) jog from the keyboard; 0 for any other key.
int JogKeyDirection(const QKeyEvent& key) {
    if (!(key.modifiers() & Qt::ShiftModifier)) {
        return 0;
    }
    return key.key() == Qt::Key_Right ? 1 : key.key() == Qt::Key_Left ? -1 : 0;
}

// The unit number keys (1 to 9, 0 for unit 10) choose that unit, A every unit in the take;
// nothing for any other key.
std::optional<std::int32_t> JogTargetKey(const QKeyEvent& key) {
    if (key.modifiers() & ~Qt::KeypadModifier) {
        return std::nullopt;
    }
    if (key.key() == Qt::Key_A) {
        return kAllUnitsTarget;
    }
    if (key.key() == Qt::Key_0) {
        return kUnitCount - 1;
    }
    if (key.key() >= Qt::Key_1 && key.key() <= Qt::Key_9) {
        return key.key() - Qt::Key_1;
    }
    return std::nullopt;
}

PadMapping PadMappingOf(const Settings& settings) {
    return {.deadman = settings.padDeadman, .stop = settings.padStop, .axis = settings.padAxis};
}

// Space and back-quote are typed into a text field of a dialog the console opened (a file name
// in Save as) and into a free-text field of the window (a cue's name); Esc stops from there too.
bool IsTypedNotStop(const QKeyEvent& key, const QObject* receiver, const QWidget* mainWindow) {
    const auto* edit = qobject_cast<const QLineEdit*>(receiver);
    return key.key() != Qt::Key_Escape && edit != nullptr && !edit->isReadOnly() &&
           (edit->window() != mainWindow || IsFreeText(*edit));
}

}  // namespace

COrvantaDlg::COrvantaDlg(ConsoleSetup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)) {
    ConsoleContext& context = setup_.context;
    setWindowTitle(QStringLiteral("Multi Tarlo API v1.50"));
    // Until the window has its size: the layout's own, or as wide as the screen holds.
    scale_ = ScaleAt(FontFittingWidth(DialogFont(), kWindowWidth, *screen()).pointSizeF());
    setFont(scale_.pageFont);
    content_ = new QWidget;

    addAboutCommand();
    addWindowCommands();
    addGoCommand();

    timers_ = setup_.makeTimers([this](int timerId) {
        // The controller's jog ends first when its controller went silent: the repeat's round
        // then finds the repeat stopped.
        padJog_->onTimer(timerId);
        if (pads_) {
            pads_->onTimer(timerId);
        }
        supervisor_->onTimer(timerId);
        if (timerId == kStatusPollTimerId) {
            drawnFaces_.pollTicked();
        }
    });
    supervisor_ = std::make_unique<UnitSupervisor>(context, *this, *timers_);
    const LoadedSettings settings = setup_.loadSettings(context.reporter);
    connectionPage_ = std::make_unique<ConnectionPage>(*supervisor_, settings);
    controlPage_ = std::make_unique<ControlPage>(context, *supervisor_);
    stepTimers_ =
        setup_.makeTimers([this](int timerId) { stepPage_->sequencer().onTimer(timerId); });
    stepPage_ = std::make_unique<StepPage>(context, *supervisor_, *stepTimers_);
    supervisor_->SetStepCanceller([this] { stepPage_->sequencer().CancelStepping(); });
    browseTimers_ =
        setup_.makeTimers([this](int timerId) { browsePage_->sync().onTimer(timerId); });
    browsePage_ = std::make_unique<BrowsePage>(context, *supervisor_, *browseTimers_);
    buildCues(settings);
    PerUnit<std::string> unitNames;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        unitNames[unit] = context.unitTable.units[unit].label;
    }
    logPage_ = std::make_unique<LogPage>(context.log, context.reporter, std::move(unitNames));
    padJog_ = std::make_unique<PadJog>(context, *supervisor_, *timers_, browsePage_->operations(),
                                       browsePage_->jogTarget(),
                                       static_cast<float>(settings.values.padDeadZone) / 100.0f);
    if (settings.values.pad) {
        // SDL starts at the first turn of the event loop: the window shows without waiting on it.
        QTimer::singleShot(0, this, [this, mapping = PadMappingOf(settings.values)] {
            pads_ = std::make_unique<SdlPads>(*padJog_, *timers_, setup_.context.log, mapping);
        });
    }

    // The controls are built in the order the keyboard focus visits them, each inside the
    // window from the start, so that it takes the dialog font.
    head_ = new QWidget(this);
    stripSurface_ = new QWidget(head_);
    buildUnitStrip(stripSurface_);
    buildMachineStateBar();
    auto* headRows = new QVBoxLayout(head_);
    headRows->setContentsMargins(0, 0, 0, 0);
    headRows->setSpacing(0);
    headRows->addWidget(stripSurface_);
    headRows->addWidget(bar_);
    applyScale(std::exchange(scale_, {}));
    ScrollWhenTooLarge(this, content_, head_);
    buildPages();
    buildStatusLine();
    new TapForDetails(head_);
    new FocusRing(stripSurface_);
    new FocusRing(bar_);
    new FocusRing(content_);
    new ReturnKeyPresses(this);
    setup_.reporter.setBoxParent(this, head_);
    setup_.reporter.registerStatusLine(statusLine_);
    if (setup_.place != nullptr) {
        setup_.place->restore(*this);
    }
    applySettings(settings.values);
    supervisor_->Initialise();
    connectionPage_->StartUp(settings);
    qApp->installEventFilter(this);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tabIndex) {
        endKeyboardJog();
        machineState_->setMainCommandNeed(MainCommandNeed(tabIndex));
        bar_->refresh();
    });
    // The bar follows the poll's news: what the strip shows, the bar counts.
    pollsHeard_ = supervisor_->listenToPolls([this] { refreshMachineState(); });
    // And the Step page's progress line: the bar shows the frame it shows.
    stepPage_->sequencer().onProgressShown([this] { refreshMachineState(); });
    stopsHeard_ = context.outcomes.listen([this](const CommandOutcome& outcome) {
        if (outcome.stop) {
            endKeyboardJog();
        }
    });
    // A first Return presses nothing that acts on a unit.
    tabs_->tabBar()->setFocus();
}

// The pages go first, while what they show still stands: a cell still being edited on the
// Cues page commits as its page goes.
COrvantaDlg::~COrvantaDlg() {
    if (setup_.place != nullptr) {
        setup_.place->save(*this);
    }
    qApp->removeEventFilter(this);
    delete tabs_;
    setup_.reporter.registerStatusLine(nullptr);
}

void COrvantaDlg::buildUnitStrip(QWidget* surface) {
    DialogBuilder builder(surface, DialogUnits(font()));
    strip_ = std::make_unique<UnitStrip>(
        builder, [this](int unit) { disconnectPressed(unit); },
        [this](int unit, bool inTake) { supervisor_->SetInTake(unit, inTake); });
}

// A unit that may be moving is let go only once the operator chose to stop it: disconnected,
// it would be out of reach of every stop.
void COrvantaDlg::disconnectPressed(int unit) {
    if (!UnitMayBeMoving(setup_.context, unit)) {
        supervisor_->DisconnectUnit(unit);
        return;
    }
    if (disconnectQuestion_) {
        disconnectQuestion_->close();
    }
    disconnectQuestion_ =
        OpenDisconnectQuestion(this, DisconnectQuestion(setup_.context, unit), [this, unit] {
            supervisor_->StopUnits({unit}, "Stop and disconnect");
            supervisor_->DisconnectUnit(unit);
        });
}

void COrvantaDlg::buildMachineStateBar() {
    machineState_ = std::make_unique<MachineState>(setup_.context);
    // Made inside the head, so that its texts are sized from the window's font.
    bar_ = new MachineStateBar(
        *machineState_, [this] { supervisor_->StopKeyPressed("Stop button"); }, head_);
    machineState_->onChange([this] { bar_->refresh(); });
    padJog_->onChange([this] { refreshMachineState(); });
}

void COrvantaDlg::refreshMachineState() {
    MachineState::Activity activity;
    // The frame the Step page's progress line shows, never one the run reached since.
    if (const std::optional<StepFigures>& figures = stepPage_->sequencer().figuresShown()) {
        activity.stepRun =
            figures->positions
                ? FormatBounded("Step run frame %d of %d", figures->position, *figures->positions)
                : FormatBounded("Step run frame %d", figures->position);
    }
    const bool following = browseTimers_->isRunning(kFollowTimerId);
    if (following || browseTimers_->isRunning(kSyncTimerId)) {
        activity.syncMaster = browsePage_->sync().masterUnit();
        activity.following = following;
    }
    activity.jogging = timers_->isRunning(kJogRepeatTimerId);
    activity.jogTarget = padJog_->barText();
    const JogTargetChoice& jogTarget = browsePage_->jogTarget();
    if (activity.jogTarget.empty() && jogTarget.target() != kAllUnitsTarget) {
        activity.jogTarget = "Jog " + jogTarget.text();
    }
    activity.cue = cuePlayer_->barText();
    machineState_->setActivity(std::move(activity));
    bar_->refresh();
}

void COrvantaDlg::buildStatusLine() {
    DialogBuilder builder(content_, DialogUnits(font()));
    statusLine_ = builder.label(kStatusLineId, QStringLiteral("Tarlo Status?"),
                                Du(49, 281, 222, 10), QStringLiteral("Status line"));
    QPushButton* cancel = builder.button(kCancelId, QStringLiteral("Cancel"), Du(323, 277, 50, 14),
                                         QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buildWindowSwitches(builder);
}

// Right of Cancel, for a finger as for the keys: the stage's dark theme and the full screen.
void COrvantaDlg::buildWindowSwitches(DialogBuilder& builder) {
    darkSwitch_ = builder.button(kDarkSwitchId, QStringLiteral("Dark stage"), Du(404, 277, 70, 14),
                                 QStringLiteral("Dark stage theme"));
    darkSwitch_->setCheckable(true);
    darkSwitch_->setToolTip(
        QStringLiteral("The dark stage theme, or the light one (Theme setting)"));
    connect(darkSwitch_, &QPushButton::toggled, this,
            [this](bool dark) { setTheme(dark ? Theme::Dark : Theme::Light); });
    fullScreenSwitch_ = builder.button(kFullScreenSwitchId, QStringLiteral("Full screen"),
                                       Du(480, 277, 70, 14), QStringLiteral("Full screen"));
    fullScreenSwitch_->setCheckable(true);
    fullScreenSwitch_->setToolTip(
        QStringLiteral("The window fills the screen, or goes back to its place (F11)"));
    connect(fullScreenSwitch_, &QPushButton::toggled, this, &COrvantaDlg::setFullScreen);
}

void COrvantaDlg::applySettings(const Settings& settings) {
    setTheme(text_scan::EqualsNoCase(settings.theme, "Dark") ? Theme::Dark : Theme::Light);
    setZoom(settings.zoom);
    if (settings.fullScreen) {
        setFullScreen(true);
    }
}

int COrvantaDlg::heightAt(const LayoutScale& scale) {
    return UnitStrip::heightAt(scale) + MachineStateBar::heightAt(scale) +
           scale.pageUnits().yToPixels(kPagesHeight);
}

LayoutScale COrvantaDlg::scaleForZoom() const {
    if (zoom_ == kZoomToFit) {
        return FittingScale(size(), QSize(kWindowWidth, kPagesHeight), &COrvantaDlg::heightAt);
    }
    // By hand, the columns still fill a wider window, so the state texts grow with the zoom.
    return ScaleAt(kOwnPoints * zoom_ / 100.0, static_cast<double>(width()) / kWindowWidth);
}

void COrvantaDlg::applyScale(const LayoutScale& scale) {
    if (scale.pageFont == scale_.pageFont && scale.headFont == scale_.headFont &&
        scale.xUnit == scale_.xUnit && scale.yUnit == scale_.yUnit) {
        return;
    }
    scale_ = scale;
    setFont(scale.pageFont);
    // A hover text shown by a tap is read at the pages' size.
    QToolTip::setFont(scale.pageFont);
    SetWindowUnits(*this, scale.xUnit, scale.yUnit);
    const DialogUnits units = scale.pageUnits();
    content_->setFixedSize(units.toPixels(kWindowWidth, kPagesHeight));
    LayOutAgain(content_);
    const int width = units.xToPixels(kWindowWidth);
    stripSurface_->setFixedSize(width, UnitStrip::heightAt(scale));
    strip_->layOut(scale);
    bar_->layOut(scale, width);
    head_->setFixedSize(width, stripSurface_->height() + bar_->height());
    if (auto* headArea = findChild<QScrollArea*>(QStringLiteral("headArea"))) {
        headArea->setFixedHeight(head_->height());
    }
    restyleWindowSwitches();
}

void COrvantaDlg::restyleWindowSwitches() {
    for (QPushButton* windowSwitch : {darkSwitch_, fullScreenSwitch_}) {
        if (windowSwitch != nullptr) {
            ShowSwitchedOn(windowSwitch);
        }
    }
}

void COrvantaDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    applyScale(scaleForZoom());
}

void COrvantaDlg::setZoom(int percent) {
    zoom_ = percent;
    applyScale(scaleForZoom());
}

void COrvantaDlg::stepZoom(int direction) {
    const int drawn =
        static_cast<int>(std::lround(scale_.pageFont.pointSizeF() / kOwnPoints * 100 / kZoomStep)) *
        kZoomStep;
    setZoom(std::clamp(drawn + direction * kZoomStep, kSmallestZoom, kLargestZoom));
}

void COrvantaDlg::setTheme(Theme theme) {
    theme_ = theme;
    // The application's palette reaches the boxes and hover texts; the window's own reaches
    // its controls at once.
    ApplyTheme(theme);
    setPalette(ColoursOf(theme).palette);
    strip_->restyle();
    bar_->refresh();
    if (darkSwitch_ != nullptr) {
        const QSignalBlocker quiet(darkSwitch_);
        darkSwitch_->setChecked(theme == Theme::Dark);
    }
    restyleWindowSwitches();
}

// A console on a machine of its own may run without a window manager: the window then takes the
// screen, and gives it back, itself.
void COrvantaDlg::setFullScreen(bool fullScreen) {
    if (fullScreen == isFullScreen()) {
        return;
    }
    if (fullScreen) {
        placeBeforeFullScreen_ = geometry();
        setWindowState(windowState() | Qt::WindowFullScreen);
        fillScreen();
    } else {
        // A window that started full screen goes back to the place it was kept with.
        const QRect place =
            placeBeforeFullScreen_.isValid() ? placeBeforeFullScreen_ : normalGeometry();
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        if (place.isValid()) {
            setGeometry(place);
        }
    }
}

// Through the window itself: a widget given a geometry is no longer full screen.
void COrvantaDlg::fillScreen() {
    QWindow* window = windowHandle();
    if (isFullScreen() && window != nullptr && geometry() != screen()->geometry()) {
        window->setGeometry(screen()->geometry());
    }
}

// Once the window is on the screen: showing it gives it the widget's own geometry afterwards.
void COrvantaDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QTimer::singleShot(0, this, &COrvantaDlg::fillScreen);
}

void COrvantaDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && fullScreenSwitch_ != nullptr) {
        const QSignalBlocker quiet(fullScreenSwitch_);
        fullScreenSwitch_->setChecked(isFullScreen());
    }
}

// On keys that neither stop nor change the speed, and in the window's context menu.
void COrvantaDlg::addWindowCommands() {
    const auto add = [this](const char* caption, const QKeySequence& keys, auto&& triggered) {
        auto* action = new QAction(QLatin1String(caption), this);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, triggered);
        addAction(action);
    };
    add("Full screen", QKeySequence(Qt::Key_F11), [this] { setFullScreen(!isFullScreen()); });
    add("Larger", QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { stepZoom(1); });
    add("Smaller", QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { stepZoom(-1); });
    add("As large as the window holds", QKeySequence(Qt::CTRL | Qt::Key_0),
        [this] { setZoom(kZoomToFit); });
}

void COrvantaDlg::buildPages() {
    DialogBuilder builder(content_, DialogUnits(font()));
    tabs_ =
        builder.place(new ApiTabCtrl, kTabControlId, Du(4, 0, 553, 272), QStringLiteral("Pages"));
    tabs_->addPage(QStringLiteral("Connection"), 104, [this](QWidget* parent) {
        return new CConnectionPageDlg(*connectionPage_, setup_.files, parent);
    });
    tabs_->addPage(QStringLiteral("Control"), 103,
                   [this](QWidget* parent) { return new CControlPageDlg(*controlPage_, parent); });
    tabs_->addPage(QStringLiteral("Step"), 133,
                   [this](QWidget* parent) { return new CStepPageDlg(*stepPage_, parent); });
    tabs_->addPage(QStringLiteral("Browse"), 135, [this](QWidget* parent) {
        return new CBrowsePageDlg(*browsePage_, setup_.context, *timers_, parent);
    });
    tabs_->addPage(QStringLiteral("Cues"), 137, [this](QWidget* parent) {
        return new CCuesPageDlg(*cueShow_, setup_.context, setup_.context.reporter, parent);
    });
    tabs_->addPage(QStringLiteral("Log"), 136, [this](QWidget* parent) {
        return new CLogPageDlg(*logPage_, setup_.files, parent);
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

void COrvantaDlg::addGoCommand() {
    auto* go = new QAction(QStringLiteral("GO the selected cue"), this);
    go->setShortcut(QKeySequence(Qt::Key_F5));
    go->setShortcutContext(Qt::WindowShortcut);
    connect(go, &QAction::triggered, this,
            [this] { CCuesPageDlg::GoSelected(*cueShow_, setup_.context.reporter); });
    addAction(go);
}

void COrvantaDlg::buildCues(const LoadedSettings& settings) {
    ConsoleContext& context = setup_.context;
    cuePlayer_ = std::make_unique<CuePlayer>(context, *supervisor_);
    cueShow_ = std::make_unique<CueShow>(
        *cuePlayer_, *supervisor_, context.reporter, setup_.files,
        [&context, &files = setup_.files, settingsPath = settings.path,
         kept = settings.values.showFile](const std::string& showPath) mutable {
            if (showPath == kept) {
                return;
            }
            kept = showPath;
            const SettingAssignment assignment{setting_keys::kShowFile, showPath};
            const SettingsSaveResult saved = SaveSettings(settingsPath, {&assignment, 1}, files);
            if (!saved.saved()) {
                StatusPrintf(context.reporter, "Show file not kept for the next start: %s %s",
                             saved.path.c_str(), saved.reason.c_str());
            }
        });
    if (!settings.values.showFile.empty()) {
        cueShow_->Open(settings.values.showFile);
    }
}

// Without a nested event loop: a quit signal ends the console with the box open, and the box
// goes with the window.
void COrvantaDlg::showAbout() {
    auto* about = new CAboutDlg(this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    ShowBesideConsole(about);
}

void COrvantaDlg::setConnectButtonText(int unit, std::string_view text) {
    strip_->setConnectText(unit, FromConsoleText(text));
}

void COrvantaDlg::setStatusButtonText(int unit, std::string_view text) {
    strip_->setStatusText(unit, FromConsoleText(text));
}

// Set at every poll, mostly to what it already shows: setting the same text again would only
// repaint the field and drop a selection the operator made in it.
void COrvantaDlg::setFrameCountText(int unit, std::string_view text) {
    strip_->setFrameText(unit, FromConsoleText(text));
}

void COrvantaDlg::setStatusLook(int unit, UnitLook look) {
    strip_->setLook(unit, look);
}

void COrvantaDlg::setLinkHealth(int unit, std::string_view text) {
    strip_->setHealth(unit, FromConsoleText(text));
}

void COrvantaDlg::setUnitLive(int unit, bool live) {
    strip_->setLive(unit, live);
}

void COrvantaDlg::setStateAge(int unit, std::string_view age) {
    strip_->setStateAge(unit, FromConsoleText(age));
}

void COrvantaDlg::setStopOwed(int unit, std::string_view text) {
    strip_->setStopOwed(unit, FromConsoleText(text));
}

void COrvantaDlg::setUnitAlarm(int unit, bool alarm) {
    strip_->setAlarm(unit, alarm);
}

void COrvantaDlg::setUnitName(int unit, std::string_view name) {
    strip_->setName(unit, FromConsoleText(name));
}

void COrvantaDlg::setUnitInTake(int unit, bool inTake) {
    strip_->setInTake(unit, inTake);
}

QMessageBox* COrvantaDlg::disconnectQuestion() const {
    return disconnectQuestion_;
}

void COrvantaDlg::reject() {
    if (cueShow_->unsaved() && !unsavedCuesLetGo_) {
        OpenUnsavedCuesQuestion(this, cueShow_->path(), QStringLiteral("Quit without saving"),
                                [this] {
                                    unsavedCuesLetGo_ = true;
                                    reject();
                                });
        return;
    }
    const std::vector<std::string> inMotion = thingsInMotion();
    if (inMotion.empty()) {
        QDialog::reject();
    } else if (!quitQuestion_ || !quitQuestion_->isVisible()) {
        quitQuestion_ = OpenQuitQuestion(this, inMotion, [this] { stopAndQuit("Quit"); });
    }
}

// A Stop does no harm to a unit standing still, and what the console last saw of a unit may
// already be out of date: every unit it holds is stopped, moving or not.
void COrvantaDlg::QuitOnSignal(int signalNumber) {
    if (setup_.context.orders.addressed(setup_.context.unitTable).empty()) {
        QDialog::reject();
        return;
    }
    stopAndQuit(FormatBounded("Quit on signal %d", signalNumber));
}

// The stops are written out before anything closes; their replies are not waited for.
void COrvantaDlg::stopAndQuit(const std::string& why) {
    supervisor_->StopEverything(why);
    if (quitQuestion_) {
        quitQuestion_->close();
    }
    QDialog::reject();
}

std::vector<std::string> COrvantaDlg::thingsInMotion() const {
    return ThingsInMotion(setup_.context,
                          {.jogRepeating = timers_->isRunning(kJogRepeatTimerId),
                           .jogSpeed = setup_.context.jogSpeed,
                           .browseSyncRunning = browseTimers_->isRunning(kSyncTimerId) ||
                                                browseTimers_->isRunning(kFollowTimerId),
                           .stepRunActive = stepPage_->sequencer().runActive()});
}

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

KeyboardJog* COrvantaDlg::browseKeyboardJog() const {
    auto* page = static_cast<CBrowsePageDlg*>(tabs_->pageWindow(kBrowseTabIndex));
    return page != nullptr ? &page->keyboardJog() : nullptr;
}

KeyboardJog* COrvantaDlg::shownKeyboardJog() const {
    return tabs_->currentIndex() == kBrowseTabIndex ? browseKeyboardJog() : nullptr;
}

void COrvantaDlg::endKeyboardJog() {
    if (KeyboardJog* jog = browseKeyboardJog()) {
        jog->End();
    }
}

bool COrvantaDlg::isBrowseKey(const QObject* receiver) const {
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return shownKeyboardJog() != nullptr && widget != nullptr && widget->window() == this &&
           !FocusIsInEditableText();
}

// In the main window itself, away from a text field: the press holds the jog, its auto-repeat
// is consumed and changes nothing, so the focused control never sees the keys either.
bool COrvantaDlg::handleJogKeyPress(const QKeyEvent& key, const QObject* receiver) {
    const int direction = JogKeyDirection(key);
    if (direction == 0 || !isBrowseKey(receiver)) {
        return false;
    }
    KeyboardJog* jog = shownKeyboardJog();
    if (!key.isAutoRepeat()) {
        jog->Press(direction > 0);
    }
    return true;
}

// A new target ends a keyboard jog held for the old one.
bool COrvantaDlg::handleJogTargetKey(const QKeyEvent& key, const QObject* receiver) {
    const std::optional<std::int32_t> target = JogTargetKey(key);
    if (!target || !isBrowseKey(receiver)) {
        return false;
    }
    if (!key.isAutoRepeat() && *target != browsePage_->jogTarget().target()) {
        endKeyboardJog();
        padJog_->ChooseTarget(*target);
    }
    return true;
}

bool COrvantaDlg::handleKeyPress(const QKeyEvent& key, const QObject* receiver) {
    if (handleJogKeyPress(key, receiver) || handleJogTargetKey(key, receiver)) {
        return true;
    }
    if (!IsStopKey(key.key()) || IsTypedNotStop(key, receiver, this)) {
        return false;
    }
    // Consumed: Esc must not close the console and Space must not go on to press the
    // focused button once everything has stopped.
    if (!key.isAutoRepeat()) {
        supervisor_->StopKeyPressed(StopKeyName(key.key()));
    }
    return true;
}

bool COrvantaDlg::handleKeyRelease(const QKeyEvent& key, const QObject* receiver) {
    const bool jogKey = key.key() == Qt::Key_Right || key.key() == Qt::Key_Left;
    if ((jogKey || key.key() == Qt::Key_Shift) && !key.isAutoRepeat()) {
        KeyboardJog* jog = browseKeyboardJog();
        if (jog != nullptr && jog->holding()) {
            jog->End();
            return jogKey;
        }
    }
    if (IsStopKey(key.key())) {
        return !IsTypedNotStop(key, receiver, this);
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
        case QEvent::WindowDeactivate:
            if (watched == this) {
                endKeyboardJog();
            }
            return false;
        case QEvent::KeyPress:
            return handleKeyPress(static_cast<const QKeyEvent&>(*event), watched);
        case QEvent::KeyRelease:
            return handleKeyRelease(static_cast<const QKeyEvent&>(*event), watched);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return handleMiddleButton(static_cast<const QMouseEvent&>(*event));
        case QEvent::Paint:
            showIconAfterFirstPaint();
            return false;
        default:
            return false;
    }
}

void COrvantaDlg::showIconAfterFirstPaint() {
    if (iconRequested_) {
        return;
    }
    iconRequested_ = true;
    // Queued: the paint under way finishes first.
    QTimer::singleShot(0, this, [this] { setWindowIcon(ProgramIcon()); });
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
        supervisor_->StopKeyPressed("Middle button");
    }
    return true;
}

}  // namespace orvanta::ui

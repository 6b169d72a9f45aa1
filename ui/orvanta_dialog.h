#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/machine_state.h"
#include "console/unit_supervisor.h"
#include "pages/browse/browse_page.h"
#include "pages/browse/pad_jog.h"
#include "pages/connection/connection_page.h"
#include "pages/cues/cue_player.h"
#include "pages/log/log_page.h"
#include "pages/step/step_page.h"
#include "ui/control_page_dialog.h"
#include "ui/cue_show.h"
#include "ui/drawn_faces.h"
#include "ui/layout_scale.h"
#include "ui/qt_reporter.h"
#include "ui/qt_timer_service.h"
#include "ui/theme.h"

class QLabel;
class QMessageBox;
class QPushButton;

namespace orvanta {
class KeyboardJog;
class SdlPads;
}  // namespace orvanta

namespace orvanta::ui {

class ApiTabCtrl;
class DialogBuilder;
class WindowPlace;
class MachineStateBar;
class UnitStrip;

// What the main window is built from: the program-wide state, where texts go, how its windows
// get their timers, and where the unit settings come from.
struct ConsoleSetup {
    ConsoleContext& context;
    QtReporter& reporter;
    TimerFactory makeTimers;
    std::function<LoadedSettings(Reporter&)> loadSettings;
    // What writes the settings file and the Log page's Save as.
    FileCalls& files;
    // Where the window stood last run, and is kept when it closes; none for a window that keeps
    // no place.
    const WindowPlace* place = nullptr;
};

// Dialog 102, the main window: the per-unit strip, the six pages, the status line, the stop
// and speed keys and the About box.
class COrvantaDlg : public QDialog, public UnitStripView {
public:
    explicit COrvantaDlg(ConsoleSetup setup, QWidget* parent = nullptr);
    ~COrvantaDlg() override;

    UnitSupervisor& supervisor() { return *supervisor_; }
    ConnectionPage& connectionPage() { return *connectionPage_; }
    ControlPage& controlPage() { return *controlPage_; }
    StepPage& stepPage() { return *stepPage_; }
    BrowsePage& browsePage() { return *browsePage_; }
    PadJog& padJog() { return *padJog_; }
    // The game controllers' reader; nullptr when the settings turn controllers off.
    SdlPads* pads() const { return pads_.get(); }
    CueShow& cueShow() { return *cueShow_; }
    ApiTabCtrl* tabs() const { return tabs_; }
    UnitStrip& unitStrip() { return *strip_; }
    MachineStateBar& machineStateBar() { return *bar_; }
    // The strip and the machine-state bar, which message boxes never cover.
    QWidget* head() const { return head_; }
    TimerService& timers() { return *timers_; }

    void setConnectButtonText(int unit, std::string_view text) override;
    void setStatusButtonText(int unit, std::string_view text) override;
    void setFrameCountText(int unit, std::string_view text) override;
    void setStatusLook(int unit, UnitLook look) override;
    void setUnitLive(int unit, bool live) override;
    void setStateAge(int unit, std::string_view age) override;
    void setLinkHealth(int unit, std::string_view text) override;
    void setStopOwed(int unit, std::string_view text) override;
    void setUnitAlarm(int unit, bool alarm) override;
    void setUnitName(int unit, std::string_view name) override;
    void setUnitInTake(int unit, bool inTake) override;

    void showAbout();

    // The layout's size: kZoomToFit draws it as large as the window holds, up as well as down;
    // otherwise `percent` of its own size, its columns filling a wider window and the window
    // scrolling what it does not hold.
    void setZoom(int percent);
    int zoom() const { return zoom_; }
    // How large the layout is drawn now.
    const LayoutScale& layoutScale() const { return scale_; }
    void setTheme(Theme theme);
    Theme theme() const { return theme_; }
    // Full screen, or back to the window's place.
    void setFullScreen(bool fullScreen);

    // The question a connect button of a unit in motion asks, while it is open.
    QMessageBox* disconnectQuestion() const;

    // Cancel and the window's close button: while anything is moving the operator is asked
    // first, and a confirmed quit sends Stop to every connected unit before the window closes.
    void reject() override;
    // A signal ends the program: every unit the console holds is sent Stop without asking, then
    // the window closes.
    void QuitOnSignal(int signalNumber);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildUnitStrip(QWidget* surface);
    void buildMachineStateBar();
    // A connect button: asks first when the unit may be moving.
    void disconnectPressed(int unit);
    // Draws the bar afresh with what the pages run now; at every poll tick.
    void refreshMachineState();
    void buildPages();
    void buildStatusLine();
    void buildWindowSwitches(DialogBuilder& builder);
    void addAboutCommand();
    void addWindowCommands();
    // Draws the whole window at `scale`, when it differs from the scale it has.
    void applyScale(const LayoutScale& scale);
    // The scale the zoom asks for in the window's present size.
    LayoutScale scaleForZoom() const;
    // The whole layout's height at `scale`, in pixels.
    static int heightAt(const LayoutScale& scale);
    // The zoom one step larger (+1) or smaller (-1) than the size drawn now.
    void stepZoom(int direction);
    void applySettings(const Settings& settings);
    // The Dark stage and Full screen switches in the theme's colours and the window's font.
    void restyleWindowSwitches();
    // A full-screen window that the window manager (or the lack of one) left smaller takes its
    // screen.
    void fillScreen();
    // The GO key (F5): GO on the selected cue, wherever the focus is in the window.
    void addGoCommand();
    // The cue list and its show file, the last one opened at start-up (`settings`' ShowFile).
    void buildCues(const LoadedSettings& settings);
    bool isInsideThisWindow(QObject* watched) const;
    bool handleKeyPress(const QKeyEvent& key, const QObject* receiver);
    bool handleKeyRelease(const QKeyEvent& key, const QObject* receiver);
    bool handleJogKeyPress(const QKeyEvent& key, const QObject* receiver);
    // The unit number keys and A choose what Shift+Right / Shift+Left and the controller jog.
    bool handleJogTargetKey(const QKeyEvent& key, const QObject* receiver);
    // The main window itself has the key, away from a text field, on the Browse page.
    bool isBrowseKey(const QObject* receiver) const;
    // The Browse page's keyboard jog once the page exists, or nullptr.
    KeyboardJog* browseKeyboardJog() const;
    // The same, while the Browse page is shown.
    KeyboardJog* shownKeyboardJog() const;
    void endKeyboardJog();
    bool handleMiddleButton(const QMouseEvent& mouse);
    // The program icon is decoded once the window has first been painted: it is not needed
    // sooner, and decoding its images would delay that paint.
    void showIconAfterFirstPaint();
    std::vector<std::string> thingsInMotion() const;
    // Stops every unit, logs `why` and closes the window.
    void stopAndQuit(const std::string& why);

    ConsoleSetup setup_;
    std::unique_ptr<TimerService> timers_;
    std::unique_ptr<UnitSupervisor> supervisor_;
    std::unique_ptr<ConnectionPage> connectionPage_;
    std::unique_ptr<ControlPage> controlPage_;
    std::unique_ptr<TimerService> stepTimers_;
    std::unique_ptr<StepPage> stepPage_;
    std::unique_ptr<TimerService> browseTimers_;
    std::unique_ptr<BrowsePage> browsePage_;
    std::unique_ptr<CuePlayer> cuePlayer_;
    std::unique_ptr<CueShow> cueShow_;
    std::unique_ptr<LogPage> logPage_;
    std::unique_ptr<PadJog> padJog_;
    std::unique_ptr<SdlPads> pads_;
    // The strip and the machine-state bar, always in view, above the pages, which scroll when
    // the window does not fit the screen.
    QWidget* head_ = nullptr;
    QWidget* stripSurface_ = nullptr;
    QWidget* content_ = nullptr;
    LayoutScale scale_;
    int zoom_ = kZoomToFit;
    Theme theme_ = Theme::Light;
    QPushButton* fullScreenSwitch_ = nullptr;
    QPushButton* darkSwitch_ = nullptr;
    // Where the window stood before it filled the screen.
    QRect placeBeforeFullScreen_;
    std::unique_ptr<UnitStrip> strip_;
    std::unique_ptr<MachineState> machineState_;
    MachineStateBar* bar_ = nullptr;
    ApiTabCtrl* tabs_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QPointer<QMessageBox> quitQuestion_;
    QPointer<QMessageBox> disconnectQuestion_;
    DrawnFaces drawnFaces_;
    // Every stop ends a keyboard jog.
    CommandOutcomes::Subscription stopsHeard_;
    PollFeed::Subscription pollsHeard_;
    bool iconRequested_ = false;
    // The operator let the cues' unsaved changes go for this quit.
    bool unsavedCuesLetGo_ = false;
};

}  // namespace orvanta::ui

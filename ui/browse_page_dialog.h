#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "pages/browse/browse_page.h"
#include "pages/browse/keyboard_jog.h"

class QSlider;

namespace orvanta::ui {

class CHHButton;
class DialogBuilder;

// Dialog 135: the jog buttons of each unit and of all units, the spring-return browse slider,
// the Speed and Damping sliders, the master choice, and Browse, Goto, Sync, Sync Browse and
// STOP. The jog controls drive the main window's jog repeat, hence its timers.
class CBrowsePageDlg : public QWidget {
public:
    CBrowsePageDlg(BrowsePage& page, ConsoleContext& context, TimerService& mainWindowTimers,
                   QWidget* parent);

    // Shift+Right and Shift+Left hold the jog of the jog target's buttons.
    KeyboardJog& keyboardJog() { return *keyboardJog_; }

private:
    void buildFrames(DialogBuilder& builder);
    void buildHhbSpeedRow(DialogBuilder& builder, const BrowsePageSetup& setup);
    void buildJogRow(DialogBuilder& builder, const BrowsePageSetup& setup);
    void buildSpeedAndDamping(DialogBuilder& builder, const BrowsePageSetup& setup);
    void buildBrowseAll(DialogBuilder& builder, const BrowsePageSetup& setup);
    void buildBrowseSlider(DialogBuilder& builder, const BrowsePageSetup& setup);
    void buildMasterChoice(DialogBuilder& builder, const BrowsePageSetup& setup);
    void buildCommandButtons(DialogBuilder& builder);
    CHHButton* placeJogButton(DialogBuilder& builder, int id, const QString& caption,
                              JogSetup setup, QRect at, const QString& accessibleName,
                              const QString& hoverText);
    void bindSlider(QSlider* slider, SliderSetup setup, const std::function<void(int)>& drawn);
    // The buttons of every unit (index 0..9) and, last, those of Browse All.
    JogButtons buttonsOf(std::int32_t target) const;

    BrowsePage& page_;
    ConsoleContext& context_;
    TimerService& mainWindowTimers_;
    // Per jog target: forwards and backwards.
    std::array<CHHButton*, kUnitCount + 1> forwards_{};
    std::array<CHHButton*, kUnitCount + 1> backwards_{};
    std::unique_ptr<KeyboardJog> keyboardJog_;
};

}  // namespace orvanta::ui

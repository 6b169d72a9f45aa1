#pragma once

#include <QWidget>
#include <functional>

#include "pages/browse/browse_page.h"

class QSlider;

namespace orvanta::ui {

class DialogBuilder;

// Dialog 135: the jog buttons of each unit and of all units, the spring-return browse slider,
// the Speed and Damping sliders, the master choice, and Browse, Goto, Sync, Sync Browse and
// STOP. The jog controls drive the main window's jog repeat, hence its timers.
class CBrowsePageDlg : public QWidget {
public:
    CBrowsePageDlg(BrowsePage& page, ConsoleContext& context, TimerService& mainWindowTimers,
                   QWidget* parent);

private:
    void buildFrames(DialogBuilder& builder);
    void buildHhbSpeedRow(DialogBuilder& builder, const BrowsePageSetup& setup);
    void buildJogRow(DialogBuilder& builder, const BrowsePageSetup& setup);
    void buildSpeedAndDamping(DialogBuilder& builder, const BrowsePageSetup& setup);
    void buildBrowseAll(DialogBuilder& builder, const BrowsePageSetup& setup);
    void buildBrowseSlider(DialogBuilder& builder, const BrowsePageSetup& setup);
    void buildMasterChoice(DialogBuilder& builder, const BrowsePageSetup& setup);
    void buildCommandButtons(DialogBuilder& builder);
    void placeJogButton(DialogBuilder& builder, int id, const QString& caption, JogSetup setup,
                        QRect at, const QString& accessibleName, const QString& hoverText);
    void bindSlider(QSlider* slider, SliderSetup setup, std::function<void(int)> drawn);

    BrowsePage& page_;
    ConsoleContext& context_;
    TimerService& mainWindowTimers_;
};

}  // namespace orvanta::ui

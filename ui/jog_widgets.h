#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QString>

#include "pages/browse/browse_page.h"
#include "pages/browse/jog_control.h"

namespace orvanta::ui {

// True for an event after which a mouse button held down on `widget` can no longer be
// released there: the widget was hidden or disabled, its window lost the activation (a modal
// box opened, the operator switched windows) or a popup took the mouse.
bool TakesTheMouseAway(const QEvent& event, const QWidget& widget);

// The mouse handling both jog widgets share: the left button holds the jog from just after the
// widget's own press handling until just after its release handling. When the release can no
// longer arrive the jog ends all the same, so units never run on after the operator let go.
template <typename Widget>
class JogMouse : public Widget {
public:
    using Widget::Widget;

protected:
    virtual JogControl& jogControl() = 0;

    void mousePressEvent(QMouseEvent* event) override {
        Widget::mousePressEvent(event);
        if (event->button() == Qt::LeftButton) {
            jogControl().Press();
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        Widget::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton) {
            jogControl().Release();
        }
    }

    bool event(QEvent* event) override {
        const bool handled = Widget::event(event);
        if (TakesTheMouseAway(*event, *this)) {
            jogControl().MouseLost();
        }
        return handled;
    }
};

// A jog button of the Browse page: browses its target at its fixed speed while the left mouse
// button holds it down.
class CHHButton : public JogMouse<QPushButton> {
public:
    CHHButton(const QString& caption, ConsoleContext& context, TimerService& mainWindowTimers,
              Operations& operations, JogSetup setup);

    // What the button holds; the keyboard jog holds the same.
    JogControl& jog() { return jog_; }

private:
    JogControl& jogControl() override { return jog_; }

    JogButton jog_;
};

// The spring-return browse slider: while held, the thumb's offset from the centre sets the speed
// every connected unit is browsed at; let go, the thumb returns to the centre. Only the mouse
// that holds it moves the thumb: keys and the wheel go past it, so it never shows a speed that
// nothing browses at (the keyboard browses with Shift+Right and Shift+Left).
class CBrowseSlider : public JogMouse<QSlider>, public BrowseSliderView {
public:
    CBrowseSlider(ConsoleContext& context, TimerService& mainWindowTimers, Operations& operations);

    // The slider shows a new position, whether dragged, clicked or sprung back.
    void drawn(int position) { jog_.Drawn(position); }
    // Moves the thumb; the value change that follows draws the slider.
    void setSliderPosition(int position) override { setValue(position); }
    int sliderPosition() const override { return value(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    JogControl& jogControl() override { return jog_; }

    BrowseSliderJog jog_;
};

}  // namespace orvanta::ui

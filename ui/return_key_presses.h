#pragma once

#include <QObject>

namespace orvanta::ui {

// Return and the keypad's Enter act on the focused control in every window of the console:
// they press the focused button, tick or untick the focused check box and select the focused
// radio button. Focused anywhere else, the keys go on as before, so no window has a default
// button that Enter presses while the focus is elsewhere. Lives as long as its parent; acts
// from construction, watching the whole application.
class ReturnKeyPresses : public QObject {
public:
    explicit ReturnKeyPresses(QObject* parent);
    ~ReturnKeyPresses() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orvanta::ui

#pragma once

#include <QPushButton>
#include <functional>

namespace orvanta::ui {

// The operator's "Remote motion" switch: remote control surfaces may move the units only while
// it is on. Off it reads "Remote motion: off" in the window's own colours; on it reads "Remote
// motion: ARMED" in white on red, so nobody misses that the units may move from elsewhere.
class RemoteMotionSwitch : public QPushButton {
public:
    // `changed` is told of each flip by the operator.
    RemoteMotionSwitch(bool armed, std::function<void(bool armed)> changed,
                       QWidget* parent = nullptr);

private:
    void showArmed(bool armed);
};

}  // namespace orvanta::ui

#pragma once

#include <QFrame>
#include <functional>

#include "console/machine_state.h"
#include "ui/newest_lines.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace orvanta::ui {

// The machine-state bar, always in view between the unit strip and the pages: the large stop
// button, what moves and runs, the last stop, the latest messages and the alarms to acknowledge.
// It draws a MachineState and holds no state of its own. Grey while all is normal; amber while
// anything moves, red while an alarm waits; every text keeps at least 4.5:1 on its face.
class MachineStateBar : public QFrame {
public:
    // `stop` runs when the stop button is pressed.
    MachineStateBar(MachineState& state, const std::function<void()>& stop,
                    QWidget* parent = nullptr);

    // Draws what the state holds now (messages age, units move between two calls).
    void refresh();
    // Places a control of the console's (a switch, say) at the bar's right end.
    void addTrailingWidget(QWidget* widget);

    QPushButton* stopButton() const { return stop_; }
    QPushButton* acknowledgeButton() const { return acknowledge_; }
    QLabel* summaryLine() const { return summary_; }
    QLabel* stopLine() const { return stopConfirmation_; }
    NewestLines* alarmLines() const { return alarms_; }

private:
    void buildStopButton(const std::function<void()>& stop);
    void buildTexts();
    void buildAlarms();
    void showAlarms();
    int roomNeeded() const;

    MachineState& state_;
    QHBoxLayout* row_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* stopConfirmation_ = nullptr;
    NewestLines* messages_ = nullptr;
    QWidget* alarmBox_ = nullptr;
    NewestLines* alarms_ = nullptr;
    QPushButton* acknowledge_ = nullptr;
};

}  // namespace orvanta::ui

#pragma once

#include <QFrame>
#include <QStringList>
#include <functional>

#include "console/machine_state.h"
#include "ui/newest_lines.h"

class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;

namespace orvanta::ui {

struct LayoutScale;

// The machine-state bar, always in view between the unit strip and the pages: the large stop
// button, what moves and runs, the last stop, the latest messages and every alarm, newest first,
// in a list that scrolls when they do not fit. It draws a MachineState and holds no state of its
// own. Grey while all is normal; amber while anything moves, red while an alarm waits for
// Acknowledge, a calmer face for alarms acknowledged that still stand; every text keeps at least
// 4.5:1 on its face.
class MachineStateBar : public QFrame {
public:
    // `stop` runs when the stop button is pressed.
    MachineStateBar(MachineState& state, const std::function<void()>& stop,
                    QWidget* parent = nullptr);

    // Draws what the state holds now (messages age, units move between two calls).
    void refresh();
    // Lays the bar out `width` pixels wide at `scale`: the summary, the last stop, the alarms and
    // the stop button in the state font, the messages in the page font, every button at least
    // as high as a finger needs; as high as its texts at their fullest.
    void layOut(const LayoutScale& scale, int width);
    // That height at `scale`, in pixels.
    static int heightAt(const LayoutScale& scale);

    // Places a control of the console's (a switch, say) at the bar's right end.
    void addTrailingWidget(QWidget* widget);

    QPushButton* stopButton() const { return stop_; }
    QPushButton* acknowledgeButton() const { return acknowledge_; }
    QLabel* summaryLine() const { return summary_; }
    QLabel* stopLine() const { return stopConfirmation_; }
    QListWidget* alarmList() const { return alarms_; }

private:
    void buildStopButton(const std::function<void()>& stop);
    void buildTexts();
    void buildAlarms();
    void buildAlarmList();
    void showAlarms();

    MachineState& state_;
    QHBoxLayout* row_ = nullptr;
    QPushButton* stop_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* stopConfirmation_ = nullptr;
    NewestLines* messages_ = nullptr;
    QWidget* alarmBox_ = nullptr;
    QListWidget* alarms_ = nullptr;
    QPushButton* acknowledge_ = nullptr;
    QStringList shownAlarms_;
};

}  // namespace orvanta::ui

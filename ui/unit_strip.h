#pragma once

#include <QString>
#include <QTime>
#include <array>
#include <functional>

#include "unitlink/unit_table.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orvanta::ui {

class DialogBuilder;

// The row of per-unit controls above the pages: each unit's connect button, status button and
// frame count, its number and name, and its "In take" switch; a unit out of the take has its
// column hatched. The status button is coloured by what the unit is doing, and says the same in its
// accessible description. A unit that is no longer live (lost, disconnected) keeps its last
// texts, drawn greyed, with the time of its last report in their hover texts, until it reports
// again.
class UnitStrip {
public:
    using Clock = std::function<QTime()>;

    // `disconnect` runs when a unit's connect button is pressed, `switchTake` when the operator
    // throws its "In take" switch.
    UnitStrip(DialogBuilder& builder, const std::function<void(int unit)>& disconnect,
              const std::function<void(int unit, bool inTake)>& switchTake);

    void setConnectText(int unit, const QString& text);
    void setStatusText(int unit, const QString& text);
    void setFrameText(int unit, const QString& text);
    void setLook(int unit, UnitLook look);
    void setLive(int unit, bool live);
    // How the unit's link fares: on a line of its own in the status button's hover text and
    // at the end of its accessible description.
    void setHealth(int unit, const QString& health);

    // A stop the unit has not acknowledged: "Stop owed" in red under its frame count, the
    // whole text in its hover text and in the status button's description; empty clears it.
    void setStopOwed(int unit, const QString& text);

    // A unit lost or not answering: its connect button wears the fault red with a white caption
    // until the unit is back, disconnected or opened again.
    void setAlarm(int unit, bool alarm);

    // The operator's name of the unit beside its number, elided to the column's width; the whole
    // name is in its hover text and accessible name.
    void setName(int unit, const QString& name);
    // The switch shows it; a unit out of the take has its column hatched, its texts dimmed.
    void setInTake(int unit, bool inTake);

    // The strip's height in dialog units: its rows, the unit numbers and names, the owed-stop
    // marks and the "In take" switches.
    static constexpr int kHeight = 124;

    // Where the times of the units' reports come from; the wall clock unless a test sets one.
    void setClock(Clock clock) { clock_ = std::move(clock); }

private:
    struct Unit {
        QPushButton* connect = nullptr;
        QPushButton* status = nullptr;
        QLineEdit* frame = nullptr;
        QLabel* stopOwed = nullptr;
        QLabel* number = nullptr;
        QLabel* name = nullptr;
        QCheckBox* inTake = nullptr;
        QWidget* outOfTake = nullptr;
        QString statusText;
        QString stopOwedText;
        UnitLook look = UnitLook::Idle;
        bool live = true;
        QTime lastReport;
        QString health;
    };

    void buildRows(DialogBuilder& builder, const std::function<void(int unit)>& disconnect);
    void buildFooter(DialogBuilder& builder, int unit);
    void buildTakeSwitches(DialogBuilder& builder,
                           const std::function<void(int unit, bool inTake)>& switchTake);
    void showNameOrStopOwed(int unit);
    void reported(int unit);
    void showLiveness(int unit);
    void describeStatus(int unit);
    QString stalenessNote(int unit) const;
    QString healthNote(int unit) const;

    std::array<Unit, kUnitCount> units_{};
    Clock clock_ = [] { return QTime::currentTime(); };
};

}  // namespace orvanta::ui

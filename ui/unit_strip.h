#pragma once

#include <QString>
#include <QTime>
#include <array>
#include <functional>

#include "unitlink/unit_table.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvanta::ui {

class DialogBuilder;

// The row of per-unit controls above the pages: each unit's connect button, status button and
// frame count. The status button is coloured by what the unit is doing, and says the same in its
// accessible description. A unit that is no longer live (lost, disconnected) keeps its last
// texts, drawn greyed, with the time of its last report in their hover texts, until it reports
// again.
class UnitStrip {
public:
    using Clock = std::function<QTime()>;

    // `disconnect` runs when a unit's connect button is pressed.
    UnitStrip(DialogBuilder& builder, std::function<void(int unit)> disconnect);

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

    // The strip's height in dialog units: its rows, the unit numbers and the owed-stop marks.
    static constexpr int kHeight = 112;

    // Where the times of the units' reports come from; the wall clock unless a test sets one.
    void setClock(Clock clock) { clock_ = std::move(clock); }

private:
    struct Unit {
        QPushButton* connect = nullptr;
        QPushButton* status = nullptr;
        QLineEdit* frame = nullptr;
        QLabel* stopOwed = nullptr;
        QLabel* number = nullptr;
        QString statusText;
        QString stopOwedText;
        UnitLook look = UnitLook::Idle;
        bool live = true;
        QTime lastReport;
        QString health;
    };

    void buildRows(DialogBuilder& builder, const std::function<void(int unit)>& disconnect);
    void buildFooter(DialogBuilder& builder, int unit);
    void reported(int unit);
    void showLiveness(int unit);
    void describeStatus(int unit);
    QString stalenessNote(int unit) const;
    QString healthNote(int unit) const;

    std::array<Unit, kUnitCount> units_{};
    Clock clock_ = [] { return QTime::currentTime(); };
};

}  // namespace orvanta::ui

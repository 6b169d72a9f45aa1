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
struct LayoutScale;

// The row of per-unit controls above the pages: each unit's connect button, status button and
// frame count, its number and name, and its "In take" switch; a unit out of the take has its
// column hatched. The status button is coloured by what the unit is doing, and says the same in its
// accessible description. A unit that is no longer live (stale, lost, disconnected) keeps its
// last texts, drawn greyed and marked "?" as not current, with their age under them and the time
// of its last report in their hover texts, until it reports again.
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
    // How old the texts of a unit that is not live are ("Stale 2.1 s"): in the name's place,
    // unless a stop owed stands there; empty clears it.
    void setStateAge(int unit, const QString& age);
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

    // Lays the strip out at `scale`: the columns in its horizontal units, under which the pages'
    // columns stand, the rows as high as their texts at its fonts (the run states and frame
    // counts in its state font) and, for a finger, the buttons and switches.
    void layOut(const LayoutScale& scale);
    // The strip's height at `scale`, in pixels.
    static int heightAt(const LayoutScale& scale);
    // Draws every unit afresh in the colours of the theme the strip inherits.
    void restyle();

    // Where the times of the units' reports come from; the wall clock unless a test sets one.
    void setClock(Clock clock) { clock_ = std::move(clock); }

private:
    struct Unit {
        QPushButton* connect = nullptr;
        QPushButton* status = nullptr;
        QLineEdit* frame = nullptr;
        QLabel* stopOwed = nullptr;
        QLabel* age = nullptr;
        QLabel* number = nullptr;
        QLabel* name = nullptr;
        QCheckBox* inTake = nullptr;
        QWidget* outOfTake = nullptr;
        QString statusText;
        QString stopOwedText;
        QString ageText;
        UnitLook look = UnitLook::Idle;
        bool live = true;
        QTime lastReport;
        QString health;
        QString fullName;
        bool alarm = false;
    };

    void buildRows(DialogBuilder& builder, const std::function<void(int unit)>& disconnect);
    void buildFooter(DialogBuilder& builder, int unit);
    void buildTakeSwitches(DialogBuilder& builder,
                           const std::function<void(int unit, bool inTake)>& switchTake);
    void showFooterText(int unit);
    void showCaption(int unit);
    void reported(int unit);
    void showLiveness(int unit);
    void describeStatus(int unit);
    QString stalenessNote(int unit) const;
    QString healthNote(int unit) const;

    std::array<Unit, kUnitCount> units_{};
    std::array<QLabel*, 3> rowCaptions_{};
    Clock clock_ = [] { return QTime::currentTime(); };
};

}  // namespace orvanta::ui

#pragma once

#include <QObject>

class QWidget;

namespace orvanta::ui {

// On a touch screen nothing hovers: a tap on a control that does nothing when pressed (a unit's
// status button, its frame count, the bar's texts) shows its hover text at once, below it, for
// the time it takes to read: how its link fares, when it last reported, the texts the bar cuts.
class TapForDetails : public QObject {
public:
    // Watches every such control inside `area`, as it is now.
    explicit TapForDetails(QWidget* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orvanta::ui

#pragma once

#include <QGroupBox>

namespace orvanta::ui {

// A group box drawn as its layout rectangle means it: an etched frame over the whole rectangle
// but the upper half of the caption's line, the caption standing on the frame's top line. The
// controls inside keep the places their layout gives them, clear of the frame.
class GroupFrame : public QGroupBox {
    Q_OBJECT

public:
    explicit GroupFrame(const QString& caption, QWidget* parent = nullptr);

    // The frame's rectangle within the box: from the middle of the caption's line down.
    QRect frameRect() const;
    // Where the caption is drawn, breaking the frame's top line.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvanta::ui

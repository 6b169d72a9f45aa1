#pragma once

#include <QPointer>
#include <QWidget>

namespace orvanta::ui {

// A ring drawn around whichever control inside `surface` has the keyboard focus, the same in
// every style and on every kind of control: a check box or radio button without caption gets
// one as clearly as a button. The ring lies on top of the surface's controls, takes no mouse
// input and moves with the focus.
class FocusRing : public QWidget {
    Q_OBJECT

public:
    explicit FocusRing(QWidget* surface);

    // The control the ring surrounds, or nullptr while none inside the surface has the focus.
    QWidget* target() const { return target_; }

    static constexpr int kWidth = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focused);
    void place();
    QRect targetRect() const;

    QPointer<QWidget> target_;
};

}  // namespace orvanta::ui

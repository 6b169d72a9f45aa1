#include "ui/focus_ring.h"

#include <QApplication>
#include <QPainter>
#include <QTabBar>

#include "ui/theme.h"

namespace orvanta::ui {

namespace {

// Blank between the control and the ring, in pixels.
constexpr int kGap = 1;

}  // namespace

FocusRing::FocusRing(QWidget* surface) : QWidget(surface) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
    follow(QApplication::focusWidget());
}

void FocusRing::follow(QWidget* focused) {
    if (target_ != nullptr) {
        target_->removeEventFilter(this);
    }
    // A container holding the focus for a moment (a page just shown) is no control: no ring.
    const bool control = focused != nullptr && parentWidget()->isAncestorOf(focused) &&
                         focused->focusPolicy() != Qt::NoFocus;
    target_ = control ? focused : nullptr;
    if (target_ == nullptr) {
        hide();
        return;
    }
    target_->installEventFilter(this);
    raise();
    place();
}

// The focused control's rectangle in the surface; on a tab bar only the current tab's.
QRect FocusRing::targetRect() const {
    QRect rect = target_->rect();
    if (const auto* tabs = qobject_cast<const QTabBar*>(target_.data())) {
        rect = tabs->tabRect(tabs->currentIndex());
    }
    return rect.translated(target_->mapTo(parentWidget(), QPoint(0, 0)));
}

void FocusRing::place() {
    if (target_ == nullptr || !target_->isVisible()) {
        hide();
        return;
    }
    const int margin = kWidth + kGap;
    // Only a real change moves the ring: moving it repaints the control beneath.
    const QRect ring = targetRect().adjusted(-margin, -margin, margin, margin);
    if (ring != geometry()) {
        setGeometry(ring);
    }
    show();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Paint:  // a tab bar's current tab changes without moving the bar
                place();
                break;
            default:
                break;
        }
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(ColoursOf(ThemeOf(palette())).focusRing, kWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const int inset = kWidth / 2;
    painter.drawRect(rect().adjusted(inset, inset, -inset, -inset));
}

}  // namespace orvanta::ui

#include "ui/dialog_controls.h"

#include <QAbstractButton>

namespace orvanta::ui {

QString ControlName(int id) {
    return QStringLiteral("id%1").arg(id);
}

QString UnitControlName(const char* what, int unit) {
    return QStringLiteral("%1 unit %2").arg(QLatin1String(what)).arg(unit + 1);
}

void DialogBuilder::setUp(QWidget* widget, int id, QRect at, const QString& accessibleName) {
    widget->setParent(dialog_);
    widget->setGeometry(units_.toPixels(at.x(), at.y(), at.width(), at.height()));
    if (id != 0) {
        widget->setObjectName(ControlName(id));
    }
    if (!accessibleName.isEmpty()) {
        widget->setAccessibleName(accessibleName);
    }
}

QPushButton* DialogBuilder::button(int id, const QString& caption, QRect at,
                                   const QString& accessibleName) {
    auto* button = place(new QPushButton(caption), id, at, accessibleName);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel* DialogBuilder::label(int id, const QString& caption, QRect at,
                             const QString& accessibleName) {
    QLabel* label = place(new QLabel(caption), id, at, accessibleName);
    // The layouts were sized for a narrower font: a caption is never cut short.
    if (label->sizeHint().width() > label->width()) {
        label->resize(label->sizeHint().width(), label->height());
    }
    return label;
}

QLineEdit* DialogBuilder::edit(int id, QRect at, const QString& accessibleName) {
    return place(new QLineEdit(), id, at, accessibleName);
}

QCheckBox* DialogBuilder::checkBox(int id, const QString& caption, QRect at,
                                   const QString& accessibleName) {
    return place(new QCheckBox(caption), id, at, accessibleName);
}

QRadioButton* DialogBuilder::radio(int id, const QString& caption, QRect at,
                                   const QString& accessibleName) {
    auto* radio = place(new QRadioButton(caption), id, at, accessibleName);
    // Each group of radios is exclusive through its own QButtonGroup, not through the parent.
    radio->setAutoExclusive(false);
    return radio;
}

QGroupBox* DialogBuilder::group(const QString& caption, QRect at) {
    auto* box = place(new QGroupBox(caption), 0, at, caption);
    return box;
}

QSlider* DialogBuilder::slider(int id, QRect at, const QString& accessibleName) {
    auto* slider = place(new QSlider(Qt::Horizontal), id, at, accessibleName);
    slider->setTickPosition(QSlider::NoTicks);
    return slider;
}

namespace {

QString ShownText(const QWidget* control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return edit->text();
    }
    return {};
}

}  // namespace

void SetStateText(QWidget* control, const QString& text) {
    // The status poll gives most controls the text they already show: that costs nothing, not
    // even a repaint.
    if (control->accessibleDescription() == text && ShownText(control) == text) {
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    }
    control->setAccessibleDescription(text);
}

}  // namespace orvanta::ui

/*
 * Builds dialog controls from positions in dialog units and lets them be laid out again when the
 * font or window changes. The DialogBuilder methods pass a new widget through place() to setUp(),
 * which gives it a parent, geometry and names; controls with captions are then fitted to their
 * text. What a later layout needs is kept on the control itself as dynamic properties, which
 * LayOutAgain reads back. The fitting helpers only enlarge, so a control has to be put back at its
 * stored place before it is fitted again. The other functions keep state texts and their
 * accessible descriptions in step and show boxes without blocking.
 */
#include "ui/dialog_controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <algorithm>

#include "ui/group_frame.h"

namespace orvanta::ui {

namespace {

// What DialogBuilder leaves on each control it places, to lay it out again.
constexpr const char* kLayoutPlace = "orvantaLayoutPlace";
// The texts given to WidenToTexts; its presence tells FitToContents that this edit box is to be
// widened.
constexpr const char* kWidenedTo = "orvantaWidenedTo";
// Present only on controls given a relative font; ApplyRelativeFont leaves the font of the others
// alone.
constexpr const char* kFontScale = "orvantaFontScale";
constexpr const char* kFontBold = "orvantaFontBold";
constexpr const char* kLayoutMinimum = "orvantaLayoutMinimum";

// Blank between a button's caption and its frame, in pixels, each side.
constexpr int kCaptionClearance = 2;
// What a line edit keeps clear of its text inside the frame: its own margin each side and the
// cursor.
constexpr int kLineEditTextMargin = 2;
constexpr int kCursorWidth = 1;

// Widens a button whose caption does not fit its width, by what it lacks.
void WidenToCaption(QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // What the style takes for itself is measured, not assumed. With a button 60 wide and contents
    // 52 wide the frame is 8, so a caption of 55 needs 55 + 8 + 4 = 67 and the button grows by 7,
    // its left edge staying put.
    const int frame = button->width() - contents.width();
    const int needed =
        button->fontMetrics().horizontalAdvance(button->text()) + frame + 2 * kCaptionClearance;
    if (needed > button->width()) {
        button->resize(needed, button->height());
    }
}

// Widens a check box or radio button whose caption does not fit beside its indicator, and
// makes one whose layout place is smaller than its indicator (in a small font: the indicator
// keeps the style's size) large enough for it, around the same centre line.
void FitChoice(QAbstractButton* choice, QStyle::SubElement contentsElement) {
    const QSize hint = choice->sizeHint();
    if (choice->height() < hint.height()) {
        // An odd excess puts the spare pixel below: 10 high with a hint of 15 gives extra 5, so
        // the top rises 2 and the bottom drops 3.
        const int extra = hint.height() - choice->height();
        choice->setGeometry(choice->geometry().adjusted(0, -extra / 2, 0, extra - extra / 2));
    }
    // Without a caption there is no text to measure; the size hint's width keeps the indicator
    // whole.
    if (choice->text().isEmpty()) {
        choice->resize(std::max(choice->width(), hint.width()), choice->height());
        return;
    }
    QStyleOptionButton option;
    option.initFrom(choice);
    option.text = choice->text();
    const int contents = choice->style()->subElementRect(contentsElement, &option, choice).width();
    // The contents rectangle leaves out the indicator and its spacing, so only the caption is
    // compared: 52 of text in 40 of contents widens the control by 12.
    const int lacking = choice->fontMetrics().horizontalAdvance(choice->text()) - contents;
    if (lacking > 0) {
        choice->resize(choice->width() + lacking, choice->height());
    }
}

// The layouts were sized for a narrower font: a caption is never cut short.
void WidenLabel(QLabel* label) {
    if (label->sizeHint().width() > label->width()) {
        label->resize(label->sizeHint().width(), label->height());
    }
}

void ApplyRelativeFont(QWidget* control) {
    const QVariant scale = control->property(kFontScale);
    if (!scale.isValid() || control->parentWidget() == nullptr) {
        return;
    }
    // Starts from the parent's font, not the control's own, so repeated calls do not compound:
    // under a 10 point parent a scale of 1.25 gives 12.5 each time. The parent's font must be
    // sized in points, as pointSizeF() is -1 for one sized in pixels.
    QFont font = control->parentWidget()->font();
    font.setPointSizeF(font.pointSizeF() * scale.toDouble());
    font.setBold(control->property(kFontBold).toBool());
    control->setFont(font);
}

// Widened to its caption, or grown to its indicator, as when it was placed.
void FitToContents(QWidget* control) {
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        WidenToCaption(button);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        WidenLabel(label);
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        FitChoice(box, QStyle::SE_CheckBoxContents);
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        FitChoice(radio, QStyle::SE_RadioButtonContents);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control);
               edit != nullptr && edit->property(kWidenedTo).isValid()) {
        WidenToTexts(edit, edit->property(kWidenedTo).toStringList());
    }
}

}  // namespace

// Call it once the control has its parent: without one the scale is only stored, and the font
// stays as it is until a later layout. The fit comes last because it measures the text in the new
// font.
void SetRelativeFont(QWidget* control, double scale, bool bold) {
    control->setProperty(kFontScale, scale);
    control->setProperty(kFontBold, bold);
    ApplyRelativeFont(control);
    FitToContents(control);
}

void SetLayoutMinimumSize(QWidget* page, QSize dialogUnits) {
    // The size is stored in dialog units, not pixels, so that LayOutAgain can pass the same value
    // back in and get pixels for the current font.
    page->setProperty(kLayoutMinimum, dialogUnits);
    page->setMinimumSize(LayoutUnits(*page).toPixels(dialogUnits.width(), dialogUnits.height()));
}

// Parents before their children: a group box is in its place before the controls inside it.
void LayOutAgain(QWidget* root) {
    // Only descendants are visited; the font, place and minimum size of `root` itself are left to
    // the caller. Each control gets its font before its own children are reached, as their units
    // are taken from it.
    for (QWidget* control : root->findChildren<QWidget*>()) {
        ApplyRelativeFont(control);
        const QVariant place = control->property(kLayoutPlace);
        if (place.isValid()) {
            // Returning to the stored place first drops any earlier widening, so a control can
            // also become narrower again after a change to a smaller font.
            control->setGeometry(LayoutUnits(*control->parentWidget()).toPixels(place.toRect()));
            FitToContents(control);
        }
        const QVariant minimum = control->property(kLayoutMinimum);
        if (minimum.isValid()) {
            SetLayoutMinimumSize(control, minimum.toSize());
        }
    }
}

QString ControlName(int id) {
    return QStringLiteral("id%1").arg(id);
}

QString UnitControlName(const char* what, int unit) {
    return QStringLiteral("%1 unit %2").arg(QLatin1String(what)).arg(unit + 1);
}

QLabel* UnitNumber(DialogBuilder& builder, int unit, QRect at, double scale) {
    QLabel* number =
        builder.label(0, QString::number(unit + 1), at, UnitControlName("Number", unit));
    // Has to follow builder.label(), which gives the label the parent whose font is scaled here.
    SetRelativeFont(number, scale, true);
    number->setAlignment(Qt::AlignCenter);
    SetUnitToolTip(number, QStringLiteral("Unit number"), unit);
    return number;
}

QString UnitToolTip(const QString& what, int unit) {
    return QStringLiteral("%1 - unit %2").arg(what).arg(unit + 1);
}

void SetUnitToolTip(QWidget* control, const QString& what, int unit) {
    control->setToolTip(UnitToolTip(what, unit));
}

QRect TouchPlace(const QWidget* control, QRect at) {
    // Check boxes and radio buttons count as QAbstractButton. Labels, sliders and group boxes keep
    // the height they were laid out with.
    const bool touched = qobject_cast<const QAbstractButton*>(control) != nullptr ||
                         qobject_cast<const QLineEdit*>(control) != nullptr ||
                         qobject_cast<const QComboBox*>(control) != nullptr;
    if (!touched || at.height() >= kTouchUnits) {
        return at;
    }
    // For a box 11 units high at y = 20, extra is 3: the top moves up 1 to 19 and the bottom down
    // 2, which makes 14.
    const int extra = kTouchUnits - at.height();
    return at.adjusted(0, -extra / 2, 0, extra - extra / 2);
}

void DialogBuilder::setUp(QWidget* widget, int id, QRect at, const QString& accessibleName) {
    at = TouchPlace(widget, at);
    // From here the dialog owns the widget and deletes it with itself. Qt also hides a widget when
    // its parent is set, so one added to a dialog already on screen needs its own show().
    widget->setParent(dialog_);
    widget->setGeometry(units_.toPixels(at));
    // Stores the place after TouchPlace has grown it, in dialog units, so LayOutAgain need not
    // grow it again.
    widget->setProperty(kLayoutPlace, at);
    // Id 0 stands for no id: such a control gets no object name, and FindControl cannot find it.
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
    NeverDefault(button);
    // Measured only after placing, when the button has its layout width and its parent's font.
    WidenToCaption(button);
    return button;
}

QLabel* DialogBuilder::label(int id, const QString& caption, QRect at,
                             const QString& accessibleName) {
    QLabel* label = place(new QLabel(caption), id, at, accessibleName);
    // Texts from units and settings are shown as they are: "<b>" is never bold.
    label->setTextFormat(Qt::PlainText);
    // The text format must be set before this, since the size hint depends on it: read as markup,
    // "<b>" would take no width.
    WidenLabel(label);
    return label;
}

QLineEdit* DialogBuilder::edit(int id, QRect at, const QString& accessibleName) {
    return place(new QLineEdit(), id, at, accessibleName);
}

QLineEdit* DialogBuilder::numberEdit(int id, QRect at, const QString& accessibleName) {
    QLineEdit* box = edit(id, at, accessibleName);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return box;
}

QCheckBox* DialogBuilder::checkBox(int id, const QString& caption, QRect at,
                                   const QString& accessibleName) {
    auto* box = place(new QCheckBox(caption), id, at, accessibleName);
    FitChoice(box, QStyle::SE_CheckBoxContents);
    return box;
}

QRadioButton* DialogBuilder::radio(int id, const QString& caption, QRect at,
                                   const QString& accessibleName) {
    auto* radio = place(new QRadioButton(caption), id, at, accessibleName);
    FitChoice(radio, QStyle::SE_RadioButtonContents);
    // Each group of radios is exclusive through its own QButtonGroup, not through the parent.
    radio->setAutoExclusive(false);
    return radio;
}

QGroupBox* DialogBuilder::group(const QString& caption, QRect at) {
    return place(new GroupFrame(caption), 0, at, caption);
}

QSlider* DialogBuilder::slider(int id, QRect at, const QString& accessibleName) {
    auto* slider = place(new QSlider(Qt::Horizontal), id, at, accessibleName);
    slider->setTickPosition(QSlider::NoTicks);
    return slider;
}

QString LiteralCaption(const QString& text) {
    // Replaces in a copy, as replace() changes the string it is called on. "A & B" becomes "A &&
    // B", which a button draws with a single '&'.
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void WidenToTexts(QLineEdit* box, const QStringList& texts) {
    box->setProperty(kWidenedTo, texts);
    QStyleOptionFrame option;
    option.initFrom(box);
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    // For a box 60 wide with contents of 56 and no text margins this is 4 + 2 * 2 + 1 = 9.
    const int frame = box->width() - contents.width() + margins.left() + margins.right() +
                      2 * kLineEditTextMargin + kCursorWidth;
    int needed = box->width();
    for (const QString& text : texts) {
        needed = qMax(needed, box->fontMetrics().horizontalAdvance(text) + frame);
    }
    // `needed` starts at the present width, so the left edge moves outwards or not at all, and an
    // empty list changes nothing. A text of 63 with a frame of 9 needs 72, so a box 60 wide has
    // its left edge moved by -12.
    box->setGeometry(box->geometry().adjusted(box->width() - needed, 0, 0, 0));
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
    // Other kinds of control have no text here; SetStateText sets only their accessible
    // description.
    return {};
}

}  // namespace

void SetStateText(QWidget* control, const QString& text) {
    // The status poll gives most controls the text they already show: that costs nothing, not
    // even a repaint.
    if (control->accessibleDescription() == text && ShownText(control) == text) {
        // Both have to match: a new control whose caption is already right still needs its
        // description, and an edit box that was typed in is set back to `text`.
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(LiteralCaption(text));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    }
    control->setAccessibleDescription(text);
}

namespace {
constexpr const char* kFreeTextProperty = "orvantaFreeText";
}  // namespace

void MarkAsFreeText(QLineEdit* field) {
    field->setProperty(kFreeTextProperty, true);
}

bool IsFreeText(const QLineEdit& field) {
    // An unmarked field yields an invalid QVariant, which toBool() turns into false.
    return field.property(kFreeTextProperty).toBool();
}

void NeverDefault(QPushButton* button) {
    // Both flags matter: a dialog makes an auto-default button its default when it takes the
    // focus, and clearing that flag does not undo a default already set.
    button->setAutoDefault(false);
    button->setDefault(false);
}

void ShowBesideConsole(QDialog* dialog) {
    // Set before show(), because Qt does not apply a change of modality to a window that is
    // already visible.
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void PlaceBelow(QWidget* window, const QWidget& head) {
    constexpr int kGap = 4;
    const QRect headArea(head.mapToGlobal(QPoint(0, 0)), head.size());
    const QRect screen = head.screen()->availableGeometry();
    const int width = window->frameGeometry().width();
    const int centred = headArea.center().x() - width / 2;
    // With a screen from 0 to 1919 and a window 400 wide, the limit is 1520, so a centred x of
    // 1600 becomes 1520. For a window wider than the screen the limit would fall below the left
    // edge; the max() keeps the bounds in order, as std::clamp requires, and the window starts at
    // the left.
    const int x =
        std::clamp(centred, screen.left(), std::max(screen.left(), screen.right() + 1 - width));
    window->move(x, headArea.bottom() + 1 + kGap);
}

// The box picks its default as it shows (its first accepting button, unless one was named).
void ShowBoxBesideConsole(QMessageBox* box) {
    ShowBesideConsole(box);
    QPushButton* chosen = nullptr;
    for (QPushButton* button : box->findChildren<QPushButton*>()) {
        // The default has to be noted before NeverDefault clears the flag. If no button had it,
        // the focus stays where the box put it.
        if (button->isDefault()) {
            chosen = button;
        }
        NeverDefault(button);
    }
    if (chosen != nullptr) {
        chosen->setFocus();
    }
}

}  // namespace orvanta::ui

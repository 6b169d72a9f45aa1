#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "ui/dialog_units.h"

namespace orvanta::ui {

// Places controls on a dialog from its layout table: positions in dialog units, the numeric
// control id as the object name (tests find controls by it) and an accessible name for
// screen readers. Buttons are never default buttons, so Enter presses only the focused one.
// Labels, buttons, check boxes and radio buttons are widened where their layout width would cut
// their caption, check boxes and radio buttons grow to hold their indicators, and labels show
// their text as it is, never as markup. Controls take the keyboard focus in the order they are
// placed.
class DialogBuilder {
public:
    DialogBuilder(QWidget* dialog, const DialogUnits& units) : dialog_(dialog), units_(units) {}

    // A builder for controls inside `container` (e.g. a group box), positions relative to it.
    DialogBuilder inside(QWidget* container) const { return DialogBuilder(container, units_); }

    QPushButton* button(int id, const QString& caption, QRect at, const QString& accessibleName);
    QLabel* label(int id, const QString& caption, QRect at, const QString& accessibleName = {});
    QLineEdit* edit(int id, QRect at, const QString& accessibleName);
    // An edit box holding a number: right-aligned, so digits keep their places as it grows.
    QLineEdit* numberEdit(int id, QRect at, const QString& accessibleName);
    QCheckBox* checkBox(int id, const QString& caption, QRect at, const QString& accessibleName);
    QRadioButton* radio(int id, const QString& caption, QRect at, const QString& accessibleName);
    QGroupBox* group(const QString& caption, QRect at);
    QSlider* slider(int id, QRect at, const QString& accessibleName);

    // Places any widget created by the caller.
    template <typename Widget>
    Widget* place(Widget* widget, int id, QRect at, const QString& accessibleName) {
        setUp(widget, id, at, accessibleName);
        return widget;
    }

    QWidget* dialog() const { return dialog_; }

private:
    void setUp(QWidget* widget, int id, QRect at, const QString& accessibleName);

    QWidget* dialog_;
    DialogUnits units_;
};

// What a finger needs: a button, switch or box is at least this many vertical units high (9 mm
// on a 24-inch screen the window fills); one laid out lower grows to it around its centre line.
inline constexpr int kTouchUnits = 14;

// The place of `control` laid out at `at`: as high as a finger needs.
QRect TouchPlace(const QWidget* control, QRect at);

// A dialog-unit rectangle: x, y, width, height.
inline QRect Du(int x, int y, int width, int height) {
    return QRect(x, y, width, height);
}

// The units' columns, in dialog units: the strip above the pages lays unit N's column at
// x = 5 + 55 (N - 1) of the window, 52 wide, and a page's left edge lies 5 units right of the
// window's, so whatever a page places at PageColumnX(unit) + 0 to 52 stands under its unit.
constexpr int kUnitColumnPitch = 55;
constexpr int kUnitColumnWidth = 52;
constexpr int StripColumnX(int unit) {
    return 5 + kUnitColumnPitch * unit;
}
constexpr int PageColumnX(int unit) {
    return kUnitColumnPitch * unit;
}

// The accessible name of a per-unit control: what it is, then the unit's number,
// e.g. "Open unit 3" for index 2.
QString UnitControlName(const char* what, int unit);

// The hover text of a per-unit control: what it is, then the unit's number, e.g.
// "Goto - unit 3" for index 2.
QString UnitToolTip(const QString& what, int unit);

// Gives a per-unit control its hover text: `what`, naming the unit.
void SetUnitToolTip(QWidget* control, const QString& what, int unit);

// The unit's number ("3" for index 2), bold at `scale` times the dialog font, centred at `at`:
// every unit column carries one.
QLabel* UnitNumber(DialogBuilder& builder, int unit, QRect at, double scale = 1.25);

// The object name a control with a numeric id carries.
QString ControlName(int id);

template <typename Widget>
Widget* FindControl(const QWidget* dialog, int id) {
    return dialog->findChild<Widget*>(ControlName(id));
}

// Sets a control's visible text and keeps its accessible description equal to it, for
// controls whose caption reports a state. A button shows every '&' of the text as it is, never
// as a keyboard mnemonic.
void SetStateText(QWidget* control, const QString& text);

// A text as a button caption that shows it literally: each '&' doubled.
QString LiteralCaption(const QString& text);

// Widens a read-only box to show the widest of `texts` whole, keeping its right edge in place,
// also each time it is laid out again.
void WidenToTexts(QLineEdit* box, const QStringList& texts);

// Lays every control DialogBuilder placed inside `root` out again in the units its parent has
// now (a new font, a wider window): each at its layout place, widened to its caption as when it
// was placed, its font at its size relative to its parent's.
void LayOutAgain(QWidget* root);

// Gives `control` its parent's font at `scale` times the size, bold or not; it keeps that
// relation when it is laid out again.
void SetRelativeFont(QWidget* control, double scale, bool bold);

// A page's least size, in dialog units: it is kept when the page is laid out again.
void SetLayoutMinimumSize(QWidget* page, QSize dialogUnits);

// A text field of the main window that takes free text (a cue's name, its note), where Space
// and back-quote are typed like in a dialog the console opened; Esc stops there too.
void MarkAsFreeText(QLineEdit* field);
bool IsFreeText(const QLineEdit& field);

// Return and Enter press a button only while it has the keyboard focus (ReturnKeyPresses): no
// push button of the console is a dialog's default button, nor becomes one by taking the focus.
void NeverDefault(QPushButton* button);

// Shows a box or dialog of the console in front of its parent without blocking anything: no
// nested event loop, and no modality, so the stop keys, the middle button and every stop button
// of the main window act while it is open, wherever the focus is. The dialog keeps its own
// buttons and texts.
void ShowBesideConsole(QDialog* dialog);

// Shows a message box so, with no default button: the button the box would have made its
// default holds the keyboard focus instead, so Return closes it from there and nowhere else.
void ShowBoxBesideConsole(QMessageBox* box);

// Moves a window shown beside the console just below `head` (the strip and the machine-state
// bar), centred on it and kept within the screen's width: over the pages, never over the head.
void PlaceBelow(QWidget* window, const QWidget& head);

}  // namespace orvanta::ui

#pragma once

#include <QFont>

class QScreen;
class QScrollArea;
class QWidget;

namespace orvanta::ui {

// Fills `window` with `head` (fixed in size, may be null) above a scroll area holding `content`
// (fixed in size) and sizes the window to both; the operator may resize it afterwards. When they
// do not fit the available area of the window's screen (a small screen, a large scale factor),
// the window takes that area instead and the content scrolls under the head, which stays in
// view, always showing the control that has the keyboard focus.
QScrollArea* ScrollWhenTooLarge(QWidget* window, QWidget* content, QWidget* head = nullptr);

// `font`, or the largest smaller size of it down to 5 points in which a window `widthInDialogUnits`
// wide fits beside a scroll bar across the available width of `screen`: every unit column, the
// strip and the machine-state bar stay in view side by side, and only the pages scroll, up and
// down. Below 5 points the window keeps that size and scrolls sideways too.
QFont FontFittingWidth(QFont font, int widthInDialogUnits, const QScreen& screen);

}  // namespace orvanta::ui

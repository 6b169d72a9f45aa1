#pragma once

class QScrollArea;
class QWidget;

namespace orvanta::ui {

// Fills `window` with a scroll area holding `content` (fixed in size) and sizes the window to
// the content. When the content does not fit the available area of the window's screen (a small
// screen, a large scale factor), the window takes that area instead and the content scrolls,
// always showing the control that has the keyboard focus.
QScrollArea* ScrollWhenTooLarge(QWidget* window, QWidget* content);

}  // namespace orvanta::ui

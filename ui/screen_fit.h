#pragma once

class QScrollArea;
class QWidget;

namespace orvanta::ui {

// Fills `window` with `head` (fixed in size, may be null) above a scroll area holding `content`
// (fixed in size) and sizes the window to both. When they do not fit the available area of the
// window's screen (a small screen, a large scale factor), the window takes that area instead and
// the content scrolls under the head, which stays in view, always showing the control that has
// the keyboard focus.
QScrollArea* ScrollWhenTooLarge(QWidget* window, QWidget* content, QWidget* head = nullptr);

}  // namespace orvanta::ui

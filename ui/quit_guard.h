#pragma once

#include <functional>
#include <string>
#include <vector>

class QMessageBox;
class QWidget;

namespace orvanta::ui {

// Opens the question before a quit that would leave `inMotion` moving, in front of `parent`
// and blocking nothing: "Stop and Quit" calls `stopAndQuit`, Cancel only closes it. The box
// deletes itself when closed.
QMessageBox* OpenQuitQuestion(QWidget* parent, const std::vector<std::string>& inMotion,
                              std::function<void()> stopAndQuit);

}  // namespace orvanta::ui

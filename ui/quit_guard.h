#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/console_context.h"

class QMessageBox;
class QWidget;

namespace orvanta::ui {

// What the console itself keeps going besides the units' own motion.
struct ConsoleActivity {
    // A jog button or the browse slider held: the jog repeat sends its speed.
    bool jogRepeating = false;
    float jogSpeed = 0.0f;
    // The browse sync bringing units onto the master, or the following after it.
    bool browseSyncRunning = false;
    bool stepRunActive = false;
};

// What would go on moving were the console to end now, in the operator's words: the step run,
// the browse sync, a jog at a speed other than 0, and every reachable unit going to a frame,
// prerolling or running. Empty when nothing is; units standing, waiting, exposing or already
// stopping do not count.
std::vector<std::string> ThingsInMotion(const ConsoleContext& context,
                                        const ConsoleActivity& activity);

// Opens the question before a quit that would leave `inMotion` moving, window-modal on `parent`
// and without blocking: "Stop and Quit" calls `stopAndQuit`, Cancel only closes it. The box
// deletes itself when closed.
QMessageBox* OpenQuitQuestion(QWidget* parent, const std::vector<std::string>& inMotion,
                              std::function<void()> stopAndQuit);

}  // namespace orvanta::ui

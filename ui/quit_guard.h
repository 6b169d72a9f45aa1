#pragma once

#include <functional>
#include <string>
#include <vector>

class QMessageBox;
class QString;
class QWidget;

namespace orvanta::ui {

// Opens the question before a quit that would leave `inMotion` moving, in front of `parent`
// and blocking nothing: "Stop and Quit" calls `stopAndQuit`, Cancel only closes it. The box
// deletes itself when closed.
QMessageBox* OpenQuitQuestion(QWidget* parent, const std::vector<std::string>& inMotion,
                              std::function<void()> stopAndQuit);

// Opens the question before the operator's disconnect of a unit that may be moving (`question`,
// "Tarlo 2 is moving (Running)"), blocking nothing: "Stop and disconnect" calls
// `stopAndDisconnect`, Cancel (the default) only closes it. The box deletes itself when closed.
QMessageBox* OpenDisconnectQuestion(QWidget* parent, const std::string& question,
                                    std::function<void()> stopAndDisconnect);

// Opens the question before the cues' unsaved changes are let go (an Open, a quit), blocking
// nothing: `discardCaption` ("Quit without saving") calls `discard`, Cancel (the default) only
// closes it. `path` names the show file, empty for cues never saved.
QMessageBox* OpenUnsavedCuesQuestion(QWidget* parent, const std::string& path,
                                     const QString& discardCaption, std::function<void()> discard);

}  // namespace orvanta::ui

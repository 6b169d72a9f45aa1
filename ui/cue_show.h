#pragma once

#include <QUndoStack>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/broadcast.h"
#include "base/reporter.h"
#include "console/unit_supervisor.h"
#include "pages/cues/cue_player.h"
#include "settings/file_replacement.h"

namespace orvanta::ui {

// The cue list as the operator edits and keeps it: every edit is one step of the undo stack,
// and the list is kept in a show file (show_file.h). The cue player plays what it holds.
class CueShow {
public:
    // `remember` keeps the path of the show file last opened or saved as, for the next start.
    CueShow(CuePlayer& player, UnitSupervisor& supervisor, Reporter& reporter, FileCalls& files,
            std::function<void(const std::string& path)> remember);

    CuePlayer& player() { return player_; }
    QUndoStack& undoStack() { return undo_; }
    // The show file the cues were last opened from or saved to; empty before either.
    const std::string& path() const { return path_; }
    bool unsaved() const { return !undo_.isClean(); }

    // One undoable edit named `text` ("Rename cue 3"): the list becomes `cues`, and the cue at
    // `select` is selected (none: the selection stays as it was).
    void Edit(const QString& text, std::vector<Cue> cues, std::optional<int> select);
    // Record: a new cue after the selected one, or (`update`) the frames now made the selected
    // cue's targets of the units reporting them, the others' kept; the status line says what was
    // recorded or why nothing was.
    void Record(bool update);
    void Delete(int index);
    // Moves the cue at `index` one place up (-1) or down (+1).
    void Move(int index, int direction);

    // The cues of the show file at `path`, in place of those held, which stay when the file is
    // refused; the status line and the log say which. True when it was read.
    bool Open(const std::string& path);
    // Writes the cues to the show file they came from; false without one.
    bool Save();
    bool SaveAs(const std::string& path);

    // The page shown: told after every change of the list (an edit, an undo or redo, an Open:
    // `listChanged`), of the cue played or selected, and at each of the poll's news.
    void onChange(std::function<void(bool listChanged)> changed) { changed_ = std::move(changed); }

private:
    friend class CueListEdit;
    void apply(const std::vector<Cue>& cues, std::optional<int> select);
    void tellChange(bool listChanged);

    CuePlayer& player_;
    Reporter& reporter_;
    FileCalls& files_;
    std::function<void(const std::string& path)> remember_;
    QUndoStack undo_;
    std::string path_;
    std::function<void(bool listChanged)> changed_;
    Broadcast<int>::Subscription playerChanges_;
    PollFeed::Subscription polls_;
};

}  // namespace orvanta::ui

#include "ui/cue_show.h"

#include <QUndoCommand>
#include <utility>

#include "base/text_helpers.h"
#include "ui/show_file.h"

namespace orvanta::ui {

// One edit of the cue list: the whole list before and after, so that each edit, whatever it
// changed, is taken back whole.
class CueListEdit : public QUndoCommand {
public:
    CueListEdit(CueShow& show, const QString& text, std::vector<Cue> after,
                std::optional<int> select)
        : QUndoCommand(text),
          show_(show),
          before_(show.player().list().cues()),
          after_(std::move(after)),
          selectedBefore_(show.player().selected()),
          selectedAfter_(select ? select : selectedBefore_) {}

    void redo() override { show_.apply(after_, selectedAfter_); }
    void undo() override { show_.apply(before_, selectedBefore_); }

private:
    CueShow& show_;
    std::vector<Cue> before_;
    std::vector<Cue> after_;
    std::optional<int> selectedBefore_;
    std::optional<int> selectedAfter_;
};

CueShow::CueShow(CuePlayer& player, UnitSupervisor& supervisor, Reporter& reporter,
                 FileCalls& files, std::function<void(const std::string& path)> remember)
    : player_(player),
      reporter_(reporter),
      files_(files),
      remember_(std::move(remember)),
      playerChanges_(player.listen([this] { tellChange(false); })),
      polls_(supervisor.listenToPolls([this] { tellChange(false); })) {}

void CueShow::Edit(const QString& text, std::vector<Cue> cues, std::optional<int> select) {
    undo_.push(new CueListEdit(*this, text, std::move(cues), select));
}

void CueShow::Record(bool update) {
    const Recording recording = player_.Record();
    const std::optional<int> selected = player_.selected();
    if (!recording.cue) {
        StatusPrintf(reporter_, "%s", recording.text.c_str());
        return;
    }
    std::vector<Cue> cues = player_.list().cues();
    if (update && selected) {
        Cue& cue = cues.at(static_cast<std::size_t>(*selected));
        for (int unit : recording.cue->units()) {
            cue.targets[static_cast<std::size_t>(unit)] =
                recording.cue->targets[static_cast<std::size_t>(unit)];
        }
        StatusPrintf(reporter_, "%s updated: %s", CueTitle(cue).c_str(),
                     UnitListText(cue.units()).c_str());
        Edit(QStringLiteral("Record into %1").arg(QString::fromStdString(CueTitle(cue))),
             std::move(cues), selected);
        return;
    }
    const int index = selected ? *selected + 1 : static_cast<int>(cues.size());
    cues.insert(cues.begin() + index, *recording.cue);
    StatusPrintf(reporter_, "%s", recording.text.c_str());
    Edit(QStringLiteral("Record %1").arg(QString::fromStdString(CueTitle(*recording.cue))),
         std::move(cues), index);
}

void CueShow::Delete(int index) {
    std::vector<Cue> cues = player_.list().cues();
    const QString title =
        QString::fromStdString(CueTitle(cues.at(static_cast<std::size_t>(index))));
    cues.erase(cues.begin() + index);
    const std::optional<int> select =
        cues.empty() ? std::nullopt
                     : std::optional(std::min(index, static_cast<int>(cues.size()) - 1));
    Edit(QStringLiteral("Delete %1").arg(title), std::move(cues), select);
}

void CueShow::Move(int index, int direction) {
    const int to = index + direction;
    std::vector<Cue> cues = player_.list().cues();
    if (to < 0 || to >= static_cast<int>(cues.size())) {
        return;
    }
    std::swap(cues.at(static_cast<std::size_t>(index)), cues.at(static_cast<std::size_t>(to)));
    const QString title = QString::fromStdString(CueTitle(cues.at(static_cast<std::size_t>(to))));
    Edit(QStringLiteral("Move %1").arg(title), std::move(cues), to);
}

bool CueShow::Open(const std::string& path) {
    ShowFileRead read = ReadShowFile(path);
    if (!read.problem.empty()) {
        const std::string refusal = ShowFileRefusal(path, read.problem);
        StatusPrintf(reporter_, "%s", refusal.c_str());
        return false;
    }
    undo_.clear();
    apply(read.cues, read.cues.empty() ? std::nullopt : std::optional(0));
    StatusPrintf(reporter_, "Show file \"%s\" opened: %zu cues", path.c_str(), read.cues.size());
    if (path != std::exchange(path_, path)) {
        remember_(path);
    }
    return true;
}

bool CueShow::Save() {
    return !path_.empty() && SaveAs(path_);
}

bool CueShow::SaveAs(const std::string& path) {
    const std::string failure = WriteShowFile(path, player_.list().cues(), files_);
    if (!failure.empty()) {
        StatusPrintf(reporter_, "Show file \"%s\" not saved: %s", path.c_str(), failure.c_str());
        return false;
    }
    undo_.setClean();
    if (path != std::exchange(path_, path)) {
        remember_(path);
    }
    StatusPrintf(reporter_, "Show file \"%s\" saved: %d cues", path.c_str(), player_.list().size());
    return true;
}

void CueShow::apply(const std::vector<Cue>& cues, std::optional<int> select) {
    player_.list().assign(cues);
    player_.Select(select);
    tellChange(true);
}

void CueShow::tellChange(bool listChanged) {
    if (changed_) {
        changed_(listChanged);
    }
}

}  // namespace orvanta::ui

#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <array>

#include "console/unit_supervisor.h"
#include "ui/cue_show.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace orvanta::ui {

// The cue list as the Cues page's table shows it: number, name, note and units; the first three
// are edited in place, each edit an undoable one.
class CueTableModel : public QAbstractTableModel {
public:
    enum Column { Number, Name, Note, Units, ColumnCount };

    CueTableModel(CueShow& show, Reporter& reporter, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The list changed as a whole.
    void reload();

private:
    CueShow& show_;
    Reporter& reporter_;
    // The rows the view was last told of.
    int rows_ = 0;
};

// Dialog 137, the Cues page: the cue list, its buttons, and under each unit's column of the
// strip the selected cue's target for it, the unit's frame now and whether it is there.
class CCuesPageDlg : public QWidget {
public:
    CCuesPageDlg(CueShow& show, const ConsoleContext& context, Reporter& reporter, QWidget* parent);
    ~CCuesPageDlg() override;
    CCuesPageDlg(const CCuesPageDlg&) = delete;
    CCuesPageDlg& operator=(const CCuesPageDlg&) = delete;

    // GO on the selected cue: the GO button and the GO key.
    static void GoSelected(CueShow& show, Reporter& reporter);

private:
    void changed(bool listChanged);
    void buildButtons();
    void buildUnitRows();
    void record();
    void openShow();
    void saveShowAs();
    std::optional<int> selectedRow() const;
    void showSelection();
    // The per-unit rows and the state line afresh: at each of the poll's news and each change of
    // the list or the player.
    void refresh();
    void targetEdited(int unit);

    CueShow& show_;
    const ConsoleContext& context_;
    Reporter& reporter_;
    CueTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* state_ = nullptr;
    std::array<QLineEdit*, kUnitCount> targets_{};
    std::array<QLabel*, kUnitCount> now_{};
    std::array<QLabel*, kUnitCount> there_{};
};

}  // namespace orvanta::ui

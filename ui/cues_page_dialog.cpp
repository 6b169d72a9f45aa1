#include "ui/cues_page_dialog.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <cmath>

#include "base/text_helpers.h"
#include "console/take_log.h"
#include "ui/console_text.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_units.h"
#include "ui/quit_guard.h"

namespace orvanta::ui {

namespace {

constexpr int kPageWidth = 545;
constexpr int kPageHeight = 250;
constexpr int kTableId = 1401;
constexpr int kStateId = 1402;
constexpr int kFirstTargetId = 1410;
constexpr int kFirstNowId = 1420;
constexpr int kFirstThereId = 1430;
constexpr int kButtonsY = 4;
constexpr int kButtonHeight = 14;
constexpr int kTargetsY = 176;

// "now 120", as the frame count shows a frame.
QString FrameText(float frame) {
    return FromConsoleText(TakeFrameText(frame));
}

// The table's cells are edited in free-text fields: a name or a note takes spaces.
class FreeTextCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* field = qobject_cast<QLineEdit*>(editor)) {
            MarkAsFreeText(field);
        }
        return editor;
    }
};

}  // namespace

CueTableModel::CueTableModel(CueShow& show, Reporter& reporter, QObject* parent)
    : QAbstractTableModel(parent),
      show_(show),
      reporter_(reporter),
      rows_(show.player().list().size()) {}

int CueTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int CueTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CueTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return {};
    }
    const Cue& cue = show_.player().list().at(index.row());
    switch (index.column()) {
        case Number:
            return QString::fromStdString(cue.number.text());
        case Name:
            return FromConsoleText(cue.name);
        case Note:
            return FromConsoleText(cue.note);
        default:
            return FromConsoleText(UnitListText(cue.units()));
    }
}

QVariant CueTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return {};
    }
    static const char* const kHeaders[ColumnCount] = {"Cue", "Name", "Note", "Units"};
    return QString::fromLatin1(kHeaders[section]);
}

Qt::ItemFlags CueTableModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    return index.column() == Units ? flags : flags | Qt::ItemIsEditable;
}

bool CueTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) {
        return false;
    }
    std::vector<Cue> cues = show_.player().list().cues();
    Cue& cue = cues.at(static_cast<std::size_t>(index.row()));
    const std::string title = CueTitle(cue);
    const std::string text = value.toString().toStdString();
    QString edit;
    if (index.column() == Number) {
        const std::optional<CueNumber> number = CueNumber::Parse(text);
        if (!number || !show_.player().list().numberFree(*number, index.row())) {
            StatusPrintf(reporter_, "Cue number \"%s\" refused: %s", text.c_str(),
                         number ? "another cue has it" : "a number above 0 with up to 3 decimals");
            return false;
        }
        cue.number = *number;
        edit = QStringLiteral("Renumber %1");
    } else {
        (index.column() == Name ? cue.name : cue.note) = text;
        edit = index.column() == Name ? QStringLiteral("Rename %1") : QStringLiteral("Note of %1");
    }
    if (cues == show_.player().list().cues()) {
        return true;
    }
    show_.Edit(edit.arg(FromConsoleText(title)), std::move(cues), index.row());
    return true;
}

// Rows added or taken away reset the table; a list of the same length (an edit in place, which
// may come from the cell still being edited) only changes the cells, so no editor is taken away
// under the view's feet.
void CueTableModel::reload() {
    if (rows_ != show_.player().list().size()) {
        beginResetModel();
        rows_ = show_.player().list().size();
        endResetModel();
    } else if (rows_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, ColumnCount - 1));
    }
}

CCuesPageDlg::CCuesPageDlg(CueShow& show, const ConsoleContext& context, Reporter& reporter,
                           QWidget* parent)
    : QWidget(parent), show_(show), context_(context), reporter_(reporter) {
    const DialogUnits units = LayoutUnits(*this);
    setMinimumSize(units.toPixels(kPageWidth, kPageHeight));
    buildButtons();
    DialogBuilder builder(this, units);
    model_ = new CueTableModel(show_, reporter_, this);
    table_ = builder.place(new QTableView, kTableId, Du(0, 22, kPageWidth, 128),
                           QStringLiteral("Cue list"));
    table_->setModel(model_);
    table_->setItemDelegate(new FreeTextCells(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(CueTableModel::Number, units.toPixels(40, 0).width());
    table_->setColumnWidth(CueTableModel::Name, units.toPixels(140, 0).width());
    table_->setColumnWidth(CueTableModel::Note, units.toPixels(220, 0).width());
    state_ =
        builder.label(kStateId, QString(), Du(0, 154, kPageWidth, 10), QStringLiteral("Cue state"));
    builder.label(0,
                  QStringLiteral("The selected cue's target, each unit's frame now and "
                                 "whether it stands there:"),
                  Du(0, 166, kPageWidth, 8));
    buildUnitRows();
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { show_.player().Select(selectedRow()); });
    // The show outlives the page in the window; a page closed first is told nothing more.
    show_.onChange([page = QPointer<CCuesPageDlg>(this)](bool listChanged) {
        if (page) {
            page->changed(listChanged);
        }
    });
    showSelection();
    refresh();
}

// The window's cues go before its pages: nothing the table does as it goes may reach them.
CCuesPageDlg::~CCuesPageDlg() {
    disconnect(table_->selectionModel(), nullptr, this, nullptr);
}

void CCuesPageDlg::changed(bool listChanged) {
    if (listChanged) {
        model_->reload();
    }
    showSelection();
    refresh();
}

void CCuesPageDlg::buildButtons() {
    DialogBuilder builder(this, LayoutUnits(*this));
    struct Button {
        const char* caption;
        int x, width;
        std::function<void()> pressed;
    };
    const Button buttons[] = {
        {"Record", 0, 40, [this] { record(); }},
        {"Load", 44, 40,
         [this] {
             if (const std::optional<int> row = selectedRow()) {
                 show_.player().Load(*row);
             }
         }},
        {"GO (F5)", 88, 50, [this] { GoSelected(show_, reporter_); }},
        {"Delete", 148, 36,
         [this] {
             if (const std::optional<int> row = selectedRow()) {
                 show_.Delete(*row);
             }
         }},
        {"Up", 188, 26,
         [this] {
             if (const std::optional<int> row = selectedRow()) {
                 show_.Move(*row, -1);
             }
         }},
        {"Down", 218, 30,
         [this] {
             if (const std::optional<int> row = selectedRow()) {
                 show_.Move(*row, 1);
             }
         }},
        {"Undo", 258, 30, [this] { show_.undoStack().undo(); }},
        {"Redo", 292, 30, [this] { show_.undoStack().redo(); }},
        {"Open...", 340, 44, [this] { openShow(); }},
        {"Save", 388, 36,
         [this] {
             if (!show_.Save()) {
                 saveShowAs();
             }
         }},
        {"Save as...", 428, 48, [this] { saveShowAs(); }},
    };
    int id = 1440;
    for (const Button& button : buttons) {
        QPushButton* placed = builder.button(id++, QString::fromLatin1(button.caption),
                                             Du(button.x, kButtonsY, button.width, kButtonHeight),
                                             QString::fromLatin1(button.caption));
        connect(placed, &QPushButton::clicked, this, button.pressed);
    }
}

void CCuesPageDlg::buildUnitRows() {
    DialogBuilder builder(this, LayoutUnits(*this));
    for (int unit = 0; unit < kUnitCount; ++unit) {
        const int x = PageColumnX(unit);
        targets_[unit] =
            builder.numberEdit(kFirstTargetId + unit, Du(x, kTargetsY, kUnitColumnWidth, 12),
                               UnitControlName("Target", unit));
        targets_[unit]->setPlaceholderText(QStringLiteral("not in cue"));
        SetUnitToolTip(targets_[unit], QStringLiteral("Target of the selected cue"), unit);
        connect(targets_[unit], &QLineEdit::editingFinished, this,
                [this, unit] { targetEdited(unit); });
        now_[unit] =
            builder.label(kFirstNowId + unit, QString(), Du(x, kTargetsY + 15, kUnitColumnWidth, 9),
                          UnitControlName("Frame now", unit));
        SetUnitToolTip(now_[unit], QStringLiteral("Frame now"), unit);
        there_[unit] = builder.label(kFirstThereId + unit, QString(),
                                     Du(x, kTargetsY + 26, kUnitColumnWidth, 9),
                                     UnitControlName("At the target", unit));
        SetUnitToolTip(there_[unit], QStringLiteral("At the target"), unit);
    }
}

void CCuesPageDlg::GoSelected(CueShow& show, Reporter& reporter) {
    if (const std::optional<int> selected = show.player().selected()) {
        show.player().Go(*selected);
    } else {
        StatusPrintf(reporter, "GO: no cue selected");
    }
}

// With a cue selected the operator chooses: its targets made the frames now, or a new cue after
// it.
void CCuesPageDlg::record() {
    const std::optional<int> row = selectedRow();
    if (!row) {
        show_.Record(false);
        return;
    }
    const QString title = FromConsoleText(CueTitle(show_.player().list().at(*row)));
    auto* question = new QMessageBox(this);
    question->setObjectName(QStringLiteral("recordQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setIcon(QMessageBox::Question);
    question->setWindowTitle(QStringLiteral("Record"));
    question->setText(
        QStringLiteral("Record the frames now into %1, or as a new cue after it?").arg(title));
    QPushButton* update =
        question->addButton(QStringLiteral("Update %1").arg(title), QMessageBox::AcceptRole);
    QPushButton* insert =
        question->addButton(QStringLiteral("New cue after it"), QMessageBox::AcceptRole);
    question->setDefaultButton(question->addButton(QMessageBox::Cancel));
    connect(update, &QPushButton::clicked, this, [this] { show_.Record(true); });
    connect(insert, &QPushButton::clicked, this, [this] { show_.Record(false); });
    ShowBoxBesideConsole(question);
}

void CCuesPageDlg::openShow() {
    const auto choose = [this] {
        auto* dialog = new QFileDialog(this, QStringLiteral("Open a show file"), QString(),
                                       QStringLiteral("Show files (*.json);;All files (*)"));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::fileSelected, this,
                [this](const QString& path) { show_.Open(path.toStdString()); });
        ShowBesideConsole(dialog);
    };
    if (show_.unsaved()) {
        OpenUnsavedCuesQuestion(this, show_.path(), QStringLiteral("Open without saving"), choose);
    } else {
        choose();
    }
}

void CCuesPageDlg::saveShowAs() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Save the show file as"),
                                   QString::fromStdString(show_.path()),
                                   QStringLiteral("Show files (*.json);;All files (*)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { show_.SaveAs(path.toStdString()); });
    ShowBesideConsole(dialog);
}

std::optional<int> CCuesPageDlg::selectedRow() const {
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    return rows.isEmpty() ? std::nullopt : std::optional(rows.front().row());
}

void CCuesPageDlg::showSelection() {
    const std::optional<int> selected = show_.player().selected();
    if (selected == selectedRow()) {
        return;
    }
    if (selected) {
        table_->selectRow(*selected);
    } else {
        table_->clearSelection();
    }
}

void CCuesPageDlg::refresh() {
    const CuePlayer& player = show_.player();
    const std::optional<int> selected = player.selected();
    std::string state = player.barText();
    if (state.empty() && player.played()) {
        state = CueTitle(player.played()->cue) + " " + CueStateText(player.played()->state);
    }
    if (selected) {
        state += (state.empty() ? "" : " · ") + std::string("Standby: ") +
                 CueTitle(player.list().at(*selected));
    }
    SetStateText(state_, FromConsoleText(state));
    for (int unit = 0; unit < kUnitCount; ++unit) {
        const UnitSlot& slot = context_.unitTable.units[unit];
        const float* target = nullptr;
        if (selected) {
            const std::optional<float>& cueTarget =
                player.list().at(*selected).targets[static_cast<std::size_t>(unit)];
            target = cueTarget ? &*cueTarget : nullptr;
        }
        if (!targets_[unit]->hasFocus()) {
            targets_[unit]->setText(target != nullptr ? FrameText(*target) : QString());
        }
        targets_[unit]->setEnabled(selected.has_value());
        const bool known =
            context_.unitTable.isConnected(unit) && slot.runState != kRunStateNotPolled;
        now_[unit]->setText(known ? QStringLiteral("now ") + FrameText(slot.framePosition)
                                  : QString());
        QString there;
        if (target != nullptr && known) {
            const float off = *target - slot.framePosition;
            there = std::abs(off) <= 0.01f ? QStringLiteral("there")
                                           : QStringLiteral("off by ") + FrameText(off);
        }
        there_[unit]->setText(there);
    }
}

void CCuesPageDlg::targetEdited(int unit) {
    const std::optional<int> selected = show_.player().selected();
    if (!selected) {
        return;
    }
    std::vector<Cue> cues = show_.player().list().cues();
    Cue& cue = cues.at(static_cast<std::size_t>(*selected));
    const std::string text = targets_[unit]->text().trimmed().toStdString();
    std::optional<float> target;
    if (!text.empty()) {
        char* end = nullptr;
        const float frame = std::strtof(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0' || !std::isfinite(frame)) {
            StatusPrintf(reporter_, "Target \"%s\" of unit %d refused: no frame", text.c_str(),
                         unit + 1);
            refresh();
            return;
        }
        target = frame;
    }
    if (cue.targets[static_cast<std::size_t>(unit)] == target) {
        return;
    }
    cue.targets[static_cast<std::size_t>(unit)] = target;
    show_.Edit(QStringLiteral("Target of unit %1 in %2")
                   .arg(unit + 1)
                   .arg(FromConsoleText(CueTitle(show_.player().list().at(*selected)))),
               std::move(cues), selected);
}

}  // namespace orvanta::ui

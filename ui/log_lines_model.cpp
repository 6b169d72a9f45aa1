/*
 * Serves a deque of console texts to a list view. A line becomes a QString only when data() is
 * asked for it. Changes to the number of rows happen between the model's begin and end calls, and
 * a replaced line is announced afterwards, so attached views stay in step.
 */
#include "ui/log_lines_model.h"

#include "ui/console_text.h"

namespace orvanta::ui {

int LogLinesModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LogLinesModel::data(const QModelIndex& index, int role) const {
    const bool shown = role == Qt::DisplayRole || role == Qt::AccessibleTextRole;
    if (!shown || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    return FromConsoleText(lines_[static_cast<std::size_t>(index.row())]);
}

void LogLinesModel::showLines(const std::vector<std::string>& lines) {
    beginResetModel();
    lines_.assign(lines.begin(), lines.end());
    endResetModel();
}

void LogLinesModel::appendLine(std::string_view line) {
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    lines_.emplace_back(line);
    endInsertRows();
}

void LogLinesModel::replaceLine(std::size_t fromEnd, std::string_view line) {
    if (fromEnd >= lines_.size()) {
        return;
    }
    // With 5 lines, a fromEnd of 1 gives row 3; the check above keeps the unsigned subtraction
    // from wrapping.
    const std::size_t row = lines_.size() - 1 - fromEnd;
    lines_[row] = line;
    const QModelIndex changed = index(static_cast<int>(row));
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::AccessibleTextRole});
}

void LogLinesModel::removeFirstLine() {
    if (lines_.empty()) {
        return;
    }
    beginRemoveRows(QModelIndex(), 0, 0);
    lines_.pop_front();
    endRemoveRows();
}

}  // namespace orvanta::ui

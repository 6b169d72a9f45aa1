#pragma once

#include <QAbstractListModel>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::ui {

// The lines the Log page shows, one row each, oldest first, kept as the console's own 8-bit
// texts: a line costs its bytes and a string, and is made a QString only while a row is drawn
// or read. The rows are those the page was given, so they stay within the log's bound.
class LogLinesModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void showLines(const std::vector<std::string>& lines);
    void appendLine(std::string_view line);
    // The row `fromEnd` rows before the last one (0: the last) now reads `line`.
    void replaceLine(std::size_t fromEnd, std::string_view line);
    void removeFirstLine();

private:
    std::deque<std::string> lines_;
};

}  // namespace orvanta::ui

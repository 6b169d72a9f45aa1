#pragma once

#include <QWidget>
#include <functional>

#include "pages/log/log_page.h"
#include "ui/log_lines_model.h"

class QComboBox;
class QListView;

namespace orvanta::ui {

// Dialog 136, the Log page: the unit filter, Takes only, Copy and Save as... above the log's lines,
// which fill the rest of the page, one row each. The lines follow the end of the log unless the
// operator has scrolled up.
class CLogPageDlg : public QWidget, public LogPageView {
public:
    // Asks the operator where to save and calls `chosen` with the path, or never when the
    // operator cancels.
    using SavePathAsker =
        std::function<void(QWidget* parent, std::function<void(const QString& path)> chosen)>;

    // Initialises `page` with this dialog as its view; Save as writes through `files`.
    CLogPageDlg(LogPage& page, FileCalls& files, QWidget* parent);

    // Replaces the file dialog of Save as...
    void setSavePathAsker(SavePathAsker asker) { askSavePath_ = std::move(asker); }

    void showLines(const std::vector<std::string>& lines) override;
    void appendLine(std::string_view line) override;
    void replaceLine(std::size_t fromEnd, std::string_view line) override;
    void removeFirstLine() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void copyShownLines();
    void saveShownLines();
    void scrollToEnd();
    // Rows are as wide as the widest line shown so far, so every line can be scrolled to its end.
    void widenFor(std::string_view line);

    LogPage& page_;
    FileCalls& files_;
    QComboBox* filter_ = nullptr;
    LogLinesModel shownLines_;
    QListView* lines_ = nullptr;
    int widestLine_ = 0;
    SavePathAsker askSavePath_;
    // The lines follow the end of the log: the operator has not scrolled up from it.
    bool following_ = true;
};

}  // namespace orvanta::ui

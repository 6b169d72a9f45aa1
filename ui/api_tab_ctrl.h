#pragma once

#include <QTabWidget>
#include <functional>
#include <vector>

namespace orvanta::ui {

// The tab control of the main window with its page registry. A page's window is created the
// first time its tab is selected and afterwards only hidden and shown, so a page's state and
// timers live until the program ends.
class ApiTabCtrl : public QTabWidget {
public:
    using PageFactory = std::function<QWidget*(QWidget* parent)>;

    explicit ApiTabCtrl(QWidget* parent = nullptr);

    void addPage(const QString& caption, int dialogId, PageFactory create);
    // The page switch: creates the selected page on its first selection.
    void switchPage(int tabIndex);

    // The page's window, or nullptr while it has not been created.
    QWidget* pageWindow(int tabIndex) const { return pages_.at(tabIndex).window; }
    int dialogIdOf(int tabIndex) const { return pages_.at(tabIndex).dialogId; }

private:
    void chainAfterTabBar(QWidget* page);

    struct Page {
        int dialogId;
        PageFactory create;
        QWidget* window = nullptr;
    };
    std::vector<Page> pages_;
};

}  // namespace orvanta::ui

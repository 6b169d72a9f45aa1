#include "ui/api_tab_ctrl.h"

#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/dialog_controls.h"

namespace orvanta::ui {

namespace {

// Tabs as high as a finger needs, in the units of the tab bar's font.
class TouchTabBar : public QTabBar {
protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        size.setHeight(std::max(size.height(), LayoutUnits(*this).yToPixels(kTouchUnits)));
        return size;
    }
};

}  // namespace

ApiTabCtrl::ApiTabCtrl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new TouchTabBar);
    connect(this, &QTabWidget::currentChanged, this, &ApiTabCtrl::switchPage);
}

void ApiTabCtrl::addPage(const QString& caption, int dialogId, PageFactory create) {
    pages_.push_back(Page{dialogId, std::move(create)});
    // The tab's own area stays empty until the page is first selected.
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    const QSignalBlocker quiet(this);
    addTab(area, caption);
}

// A page made after the window's other controls ends up last in the window's focus chain;
// its controls move to right after the tab bar, in the order they were made, so the keyboard
// goes from the tab bar through the page and on to the controls below the tabs.
void ApiTabCtrl::chainAfterTabBar(QWidget* page) {
    QList<QWidget*> controls;
    for (QWidget* control = page->nextInFocusChain(); control != page;
         control = control->nextInFocusChain()) {
        if (page->isAncestorOf(control) && control->focusPolicy() != Qt::NoFocus) {
            controls << control;
        }
    }
    QWidget* previous = tabBar();
    for (QWidget* control : controls) {
        setTabOrder(previous, control);
        previous = control;
    }
}

void ApiTabCtrl::switchPage(int tabIndex) {
    if (tabIndex < 0 || tabIndex >= static_cast<int>(pages_.size())) {
        return;
    }
    Page& page = pages_[static_cast<std::size_t>(tabIndex)];
    if (page.window == nullptr) {
        QWidget* area = widget(tabIndex);
        page.window = page.create(area);
        area->layout()->addWidget(page.window);
        chainAfterTabBar(page.window);
    }
    page.window->show();
    page.window->raise();
    // The focus left on the page just hidden lands on the new page's container, which is no
    // control: the keyboard goes on from the tab bar instead.
    if (QWidget* focused = focusWidget();
        focused != nullptr && focused->focusPolicy() == Qt::NoFocus) {
        tabBar()->setFocus();
    }
}

}  // namespace orvanta::ui

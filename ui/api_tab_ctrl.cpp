#include "ui/api_tab_ctrl.h"

#include <QVBoxLayout>

namespace orvanta::ui {

ApiTabCtrl::ApiTabCtrl(QWidget* parent) : QTabWidget(parent) {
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

void ApiTabCtrl::switchPage(int tabIndex) {
    if (tabIndex < 0 || tabIndex >= static_cast<int>(pages_.size())) {
        return;
    }
    Page& page = pages_[static_cast<std::size_t>(tabIndex)];
    if (page.window == nullptr) {
        QWidget* area = widget(tabIndex);
        page.window = page.create(area);
        area->layout()->addWidget(page.window);
    }
    page.window->show();
    page.window->raise();
}

}  // namespace orvanta::ui

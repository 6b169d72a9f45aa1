#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <string>

#include "tests/support/fake_unit_network.h"
#include "tests/ui/window_harness.h"
#include "ui/api_tab_ctrl.h"
#include "ui/group_frame.h"
#include "ui/screen_fit.h"

namespace orvanta {
namespace {

constexpr int kPageCount = 5;

class PageLayoutTest : public ::testing::TestWithParam<int> {
protected:
    PageLayoutTest() { harness_.window->tabs()->setCurrentIndex(GetParam()); }

    QWidget* page() const { return harness_.window->tabs()->pageWindow(GetParam()); }

    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_};
};

QRect InPage(const QWidget* widget, const QWidget* page) {
    return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
}

// Every control a group frame surrounds lies inside its frame, below the top line the caption
// stands on: no line cuts through a control, none sits on the line.
TEST_P(PageLayoutTest, GroupFramesEncloseTheirControlsWithTheCaptionOnTheTopLine) {
    for (const ui::GroupFrame* group : page()->findChildren<ui::GroupFrame*>()) {
        SCOPED_TRACE(group->title().toStdString());
        const QRect frame = group->frameRect().translated(group->mapTo(page(), QPoint(0, 0)));
        const QRect inside = frame.adjusted(1, 1, -1, -1);
        EXPECT_NEAR(group->captionRect().center().y(), group->frameRect().top(), 1);
        int surrounded = 0;
        for (const QWidget* control : page()->findChildren<QWidget*>()) {
            if (control->focusPolicy() == Qt::NoFocus || !control->isVisible()) {
                continue;
            }
            const QRect place = InPage(control, page());
            if (place.intersects(InPage(group, page()))) {
                EXPECT_TRUE(inside.contains(place)) << control->accessibleName().toStdString();
                ++surrounded;
            }
        }
        EXPECT_GT(surrounded, 0);
    }
}

// How many pixels of `text` a control cannot show.
int CutShort(const QWidget* control, const QString& text) {
    const int textWidth = control->fontMetrics().horizontalAdvance(text);
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        return textWidth - button->style()
                               ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                               .width();
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        QStyleOptionButton option;
        option.initFrom(box);
        return textWidth -
               box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        return textWidth - radio->style()
                               ->subElementRect(QStyle::SE_RadioButtonContents, &option, radio)
                               .width();
    }
    if (const auto* box = qobject_cast<const QLineEdit*>(control)) {
        QStyleOptionFrame option;
        option.initFrom(box);
        // The edit keeps two pixels clear of its text on each side.
        return textWidth + 4 -
               box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box).width();
    }
    return control->sizeHint().width() - control->width();
}

TEST_P(PageLayoutTest, NoCaptionIsCutShort) {
    int captions = 0;
    for (const QWidget* control : harness_.window->findChildren<QWidget*>()) {
        if (!control->isVisible()) {
            continue;
        }
        QString text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            text = button->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
            text = label->text();
        } else if (const auto* box = qobject_cast<const QLineEdit*>(control)) {
            text = box->text();
        }
        if (!text.isEmpty()) {
            EXPECT_LE(CutShort(control, text), 0)
                << control->accessibleName().toStdString() << ": " << text.toStdString();
            ++captions;
        }
    }
    EXPECT_GT(captions, 0);
}

std::string PageName(const ::testing::TestParamInfo<int>& info) {
    static const char* const kNames[kPageCount] = {"Connection", "Control", "Step", "Browse",
                                                   "Log"};
    return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Pages, PageLayoutTest, ::testing::Range(0, kPageCount), PageName);

TEST(WindowOnTheScreen, WindowTooLargeForTheScreenScrollsAndShowsTheFocusedControl) {
    test_support::FakeUnitNetwork net;
    test_support::WindowHarness harness(net);
    const QRect available = harness.window->screen()->availableGeometry();
    auto* area = harness.window->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    const QSize content = area->widget()->size();
    if (content.width() <= available.width() && content.height() <= available.height()) {
        GTEST_SKIP() << "this screen holds the whole window";
    }
    EXPECT_LE(harness.window->width(), available.width());
    EXPECT_LE(harness.window->height(), available.height());

    QWidget* cancel = harness.control<QWidget>(2);
    cancel->setFocus();
    const QRect shown(area->widget()->mapFrom(area->viewport(), QPoint(0, 0)),
                      area->viewport()->size());
    EXPECT_TRUE(shown.contains(cancel->geometry()));
}

TEST(WindowOnTheScreen, ContentThatFitsGivesTheWindowItsSizeWithoutScrolling) {
    QWidget window;
    auto* content = new QWidget;
    content->setFixedSize(300, 200);
    QScrollArea* area = ui::ScrollWhenTooLarge(&window, content);
    window.show();
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
}

TEST(WindowOnTheScreen, ContentLargerThanTheScreenScrollsInsideTheAvailableArea) {
    QWidget window;
    auto* content = new QWidget;
    const QSize available = window.screen()->availableGeometry().size();
    content->setFixedSize(available * 2);
    QScrollArea* area = ui::ScrollWhenTooLarge(&window, content);
    window.show();
    EXPECT_EQ(window.size(), available);
    EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
}

}  // namespace
}  // namespace orvanta

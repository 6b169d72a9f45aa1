#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <optional>
#include <string>

#include "tests/support/fake_unit_network.h"
#include "tests/ui/window_harness.h"
#include "ui/api_tab_ctrl.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_units.h"
#include "ui/group_frame.h"
#include "ui/screen_fit.h"

namespace orvanta {
namespace {

constexpr int kPageCount = 6;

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

// The unit a per-unit control belongs to, from its accessible name ("Goto unit 3": 2); none for
// any other control.
std::optional<int> UnitOf(const QWidget* control) {
    static const QRegularExpression kUnitName(QStringLiteral(" unit (\\d+)$"));
    const QRegularExpressionMatch match = kUnitName.match(control->accessibleName());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toInt() - 1;
}

// The unit's connect button on the strip: its column's left edge and width.
const QWidget* StripConnectButton(const QWidget& window, int unit) {
    const QString name = ui::UnitControlName("Connect", unit);
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->accessibleName() == name) {
            return button;
        }
    }
    ADD_FAILURE() << "no " << name.toStdString();
    return &window;
}

// An operator reads a page's columns against the strip above: every per-unit control of the page
// stands within its own unit's strip column, whatever the scale the window was drawn at.
class UnitColumnsTest : public PageLayoutTest {};

TEST_P(UnitColumnsTest, EveryPerUnitControlStandsUnderItsUnitsStripColumn) {
    const QWidget* window = harness_.window.get();
    int placed = 0;
    for (const QWidget* control : page()->findChildren<QWidget*>()) {
        const std::optional<int> unit = UnitOf(control);
        if (!unit || !control->isVisibleTo(window)) {
            continue;
        }
        const QWidget* connect = StripConnectButton(*window, *unit);
        const int left = connect->mapTo(window, QPoint(0, 0)).x();
        const int centre = control->mapTo(window, control->rect().center()).x();
        EXPECT_GE(centre, left) << control->accessibleName().toStdString();
        EXPECT_LE(centre, left + connect->width()) << control->accessibleName().toStdString();
        ++placed;
    }
    EXPECT_GT(placed, 0);
}

std::string PageName(const ::testing::TestParamInfo<int>& info) {
    static const char* const kNames[kPageCount] = {"Connection", "Control", "Step",
                                                   "Browse",     "Cues",    "Log"};
    return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Pages, PageLayoutTest, ::testing::Range(0, kPageCount), PageName);
// The pages laid out in unit columns: Control, Step, Browse and Cues.
INSTANTIATE_TEST_SUITE_P(ColumnPages, UnitColumnsTest, ::testing::Range(1, kPageCount - 1),
                         PageName);

// Pages taller than the screen scroll under the head, which stays in view, and the control the
// keyboard moves to scrolls into view.
// In the smallest fitted font a layout place is smaller than the style's indicators, which keep
// their size: the boxes grow around their centre line to hold them.
TEST(SmallFont, CheckBoxesAndRadioButtonsHoldTheirWholeIndicator) {
    QWidget dialog;
    QFont font = ui::DialogFont();
    font.setPointSize(5);
    dialog.setFont(font);
    ui::DialogBuilder builder(&dialog, ui::DialogUnits(font));
    const QRect place = ui::DialogUnits(font).toPixels(20, 20, 16, 10);
    for (QAbstractButton* choice : {static_cast<QAbstractButton*>(builder.checkBox(
                                        1, QString(), ui::Du(20, 20, 16, 10), "a")),
                                    static_cast<QAbstractButton*>(builder.radio(
                                        2, QString(), ui::Du(20, 20, 16, 10), "b"))}) {
        SCOPED_TRACE(choice->accessibleName().toStdString());
        EXPECT_GE(choice->height(), choice->sizeHint().height());
        EXPECT_GE(choice->width(), choice->sizeHint().width());
        EXPECT_NEAR(choice->geometry().center().y(), place.center().y(), 1);
        EXPECT_EQ(choice->x(), place.x());
    }
}

TEST(WindowOnTheScreen, ContentTallerThanTheScreenScrollsUnderTheHeadToTheFocusedControl) {
    QWidget window;
    const QSize available = window.screen()->availableGeometry().size();
    auto* content = new QWidget;
    content->setFixedSize(available.width() / 2, available.height() * 2);
    auto* last = new QPushButton(QStringLiteral("Cancel"), content);
    last->setGeometry(10, content->height() - 40, 80, 30);
    auto* head = new QWidget;
    head->setFixedSize(available.width() / 2, 100);
    QScrollArea* area = ui::ScrollWhenTooLarge(&window, content, head);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(window.height(), available.height());
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);

    last->setFocus();
    const QRect shown(content->mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
    EXPECT_TRUE(shown.contains(last->geometry()));
    EXPECT_EQ(head->mapTo(&window, QPoint(0, 0)).y(), 0);
}

// However large the scale, the window fits the screen's width: the strip, the bar and the pages'
// columns stay in view side by side, and only the pages scroll, up and down.
TEST(WindowOnTheScreen, WindowDrawnInAFontThatFitsTheScreenWidthNeverScrollsSideways) {
    test_support::FakeUnitNetwork net;
    test_support::WindowHarness harness(net);
    const QRect available = harness.window->screen()->availableGeometry();
    EXPECT_LE(harness.window->width(), available.width());
    for (const QScrollArea* area : harness.window->findChildren<QScrollArea*>()) {
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << area->objectName().toStdString();
    }
}

TEST(WindowOnTheScreen, FittedFontIsTheLargestThatFitsAndNeverBelowFivePoints) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(16);
    const QScreen& screen = *QGuiApplication::primaryScreen();
    const int room = screen.availableGeometry().width() -
                     QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QFont fitted = ui::FontFittingWidth(font, 558, screen);
    EXPECT_LE(ui::DialogUnits(fitted).xToPixels(558), room);
    QFont larger = fitted;
    larger.setPointSizeF(fitted.pointSizeF() + 0.25);
    EXPECT_GT(ui::DialogUnits(larger).xToPixels(558), room);
    EXPECT_EQ(ui::FontFittingWidth(font, 100000, screen).pointSizeF(), 5.0);
    font.setPointSize(4);
    EXPECT_EQ(ui::FontFittingWidth(font, 558, screen).pointSizeF(), 4.0);
}

// The operator may resize the window afterwards.
TEST(WindowOnTheScreen, ContentThatFitsGivesTheWindowItsSizeWithoutScrolling) {
    QWidget window;
    auto* content = new QWidget;
    content->setFixedSize(300, 200);
    QScrollArea* area = ui::ScrollWhenTooLarge(&window, content);
    window.show();
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_NE(window.minimumSize(), window.maximumSize());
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

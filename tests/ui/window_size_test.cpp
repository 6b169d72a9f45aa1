#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "tests/support/fake_unit_network.h"
#include "tests/ui/window_harness.h"
#include "ui/api_tab_ctrl.h"
#include "ui/machine_state_bar.h"
#include "ui/unit_strip.h"
#include "ui/window_place.h"

namespace orvanta {
namespace {

// A 24-inch screen of 1920 x 1080 read from 1.5 m: 16 minutes of arc are 25 pixels, 9 mm are
// 32 pixels.
constexpr int kLegibleCapitals = 25;
constexpr int kTouchPixels = 32;
const QSize kFullHd(1920, 1080);

class WindowSizeTest : public ::testing::Test {
protected:
    void resizeTo(QSize size) {
        harness_.window->resize(size);
        QCoreApplication::processEvents();
    }
    double pagePoints() const { return harness_.window->layoutScale().pageFont.pointSizeF(); }
    QScrollArea* pagesArea() const {
        for (QScrollArea* area : harness_.window->findChildren<QScrollArea*>()) {
            if (area->objectName() != QLatin1String("headArea")) {
                return area;
            }
        }
        return nullptr;
    }
    // The window's content: the strip and the bar above the pages.
    QSize layoutSize() const {
        const QWidget* pages = pagesArea()->widget();
        return QSize(std::max(harness_.window->head()->width(), pages->width()),
                     harness_.window->head()->height() + pages->height());
    }
    QPushButton* statusButton(int id) const { return harness_.control<QPushButton>(id); }

    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_};
};

// Larger windows draw the whole layout larger, filling their width and holding it all without
// a scroll bar; each size is the largest that fits, a quarter point more no longer does.
TEST_F(WindowSizeTest, TheLayoutGrowsWithTheWindowAndFillsIt) {
    resizeTo(QSize(900, 760));
    double smaller = pagePoints();
    for (const QSize size : {kFullHd, QSize(3840, 2160)}) {
        SCOPED_TRACE(::testing::PrintToString(size));
        resizeTo(size);
        EXPECT_GT(pagePoints(), smaller);
        smaller = pagePoints();
        EXPECT_EQ(layoutSize().width(), size.width());
        EXPECT_LE(layoutSize().height(), size.height());
        const ui::LayoutScale larger =
            ui::ScaleAt(pagePoints() + 0.25, harness_.window->layoutScale().xUnit);
        EXPECT_GT(ui::UnitStrip::heightAt(larger) + ui::MachineStateBar::heightAt(larger) +
                      larger.pageUnits().yToPixels(298),
                  size.height());
        EXPECT_EQ(pagesArea()->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(pagesArea()->horizontalScrollBar()->maximum(), 0);
    }
}

// A window too small for the whole layout at its own size draws it as wide as the window holds
// beside a scroll bar, and the pages scroll up and down under the strip and the bar.
TEST_F(WindowSizeTest, ASmallWindowShrinksTheLayoutToItsWidthAndScrollsThePages) {
    resizeTo(QSize(640, 400));
    EXPECT_LT(pagePoints(), 8.0);
    EXPECT_GE(pagePoints(), 5.0);
    EXPECT_LE(layoutSize().width(),
              640 - pagesArea()->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_EQ(pagesArea()->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(pagesArea()->verticalScrollBar()->maximum(), 0);
}

// The state texts read from across the set, measured from the fonts the widgets draw in.
TEST_F(WindowSizeTest, StateTextsFillingAFullHdScreenAreLegibleFromOneAndAHalfMetres) {
    resizeTo(kFullHd);
    ui::MachineStateBar& bar = harness_.window->machineStateBar();
    const QFontMetrics status(statusButton(1049)->font());
    const QFontMetrics frame(harness_.control<QLineEdit>(1053)->font());
    EXPECT_GE(status.capHeight(), kLegibleCapitals);
    EXPECT_GT(frame.capHeight(), status.capHeight());
    for (const QWidget* text : std::initializer_list<const QWidget*>{
             bar.summaryLine(), bar.stopLine(), bar.alarmList()}) {
        EXPECT_GE(QFontMetrics(text->font()).capHeight(), kLegibleCapitals)
            << text->accessibleName().toStdString();
    }
    // The widest run state fits its button whole.
    for (const char* state : {"Shoot Ready", "Prerolling", "Goto Ready"}) {
        harness_.window->unitStrip().setStatusText(2, QLatin1String(state));
        EXPECT_LE(status.horizontalAdvance(QLatin1String(state)), statusButton(1052)->width() - 8)
            << state;
    }
}

bool IsTouched(const QWidget* control) {
    return qobject_cast<const QAbstractButton*>(control) != nullptr ||
           qobject_cast<const QLineEdit*>(control) != nullptr ||
           qobject_cast<const QComboBox*>(control) != nullptr ||
           qobject_cast<const QSlider*>(control) != nullptr;
}

// Every button, switch, box and tab the operator may press, on every page.
TEST_F(WindowSizeTest, EveryControlFillingAFullHdScreenIsLargeEnoughForAFinger) {
    resizeTo(kFullHd);
    for (int tab = 0; tab < harness_.window->tabs()->count(); ++tab) {
        harness_.window->tabs()->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        for (const QWidget* control : harness_.window->findChildren<QWidget*>()) {
            if (IsTouched(control) && control->isVisibleTo(harness_.window.get())) {
                EXPECT_GE(control->height(), kTouchPixels)
                    << control->accessibleName().toStdString();
                EXPECT_GE(control->width(), kTouchPixels)
                    << control->accessibleName().toStdString();
            }
        }
        const QTabBar* tabs = harness_.window->tabs()->tabBar();
        EXPECT_GE(tabs->tabRect(tab).height(), kTouchPixels);
    }
}

// Zoom sets the size by hand, in per cent of the layout's own; the window then scrolls what it
// does not hold. Ctrl+Up and Ctrl+Down step it, Ctrl+0 fits the window again.
TEST_F(WindowSizeTest, ZoomAndItsKeysSetTheSizeByHandAndCtrlZeroFitsTheWindowAgain) {
    resizeTo(QSize(900, 760));
    const double fitted = pagePoints();
    const auto speed = harness_.context.speedPercent;
    harness_.window->setZoom(150);
    EXPECT_DOUBLE_EQ(pagePoints(), 12.0);
    EXPECT_GT(pagesArea()->verticalScrollBar()->maximum(), 0);
    QTest::keyClick(harness_.window.get(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(harness_.window->zoom(), 160);
    EXPECT_DOUBLE_EQ(pagePoints(), 12.8);
    QTest::keyClick(harness_.window.get(), Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(harness_.window.get(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(harness_.window->zoom(), 140);
    QTest::keyClick(harness_.window.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(harness_.window->zoom(), kZoomToFit);
    EXPECT_DOUBLE_EQ(pagePoints(), fitted);
    // No zoom key is a speed key.
    EXPECT_EQ(harness_.context.speedPercent, speed);

    // Larger by hand than the fitted size, the columns still span the window: the run states
    // grow with the rest.
    resizeTo(kFullHd);
    const int fittedState = QFontMetrics(statusButton(1049)->font()).capHeight();
    harness_.window->setZoom(170);
    EXPECT_EQ(layoutSize().width(), kFullHd.width());
    EXPECT_GE(QFontMetrics(statusButton(1049)->font()).capHeight(), fittedState);
}

// F11 and the window's switch fill the screen and give the window its place back.
TEST_F(WindowSizeTest, FullScreenFillsTheScreenAndGivesThePlaceBack) {
    resizeTo(QSize(900, 560));
    const QRect place = harness_.window->geometry();
    QTest::keyClick(harness_.window.get(), Qt::Key_F11);
    QCoreApplication::processEvents();
    EXPECT_TRUE(harness_.window->isFullScreen());
    EXPECT_EQ(harness_.window->geometry(), harness_.window->screen()->geometry());
    EXPECT_TRUE(harness_.control<QPushButton>(1422)->isChecked());
    harness_.control<QPushButton>(1422)->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(harness_.window->isFullScreen());
    EXPECT_EQ(harness_.window->geometry(), place);
}

// Nothing is in hover text alone: a tap on a unit's status button shows how its link fares, and
// one on the bar's summary the whole summary; a tap on a connect button does what it does.
TEST_F(WindowSizeTest, ATapShowsWhatTheHoverTextHolds) {
    harness_.window->setLinkHealth(2, "Link up; last answer 0.4 s ago");
    QTest::mouseClick(statusButton(1052), Qt::LeftButton);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_THAT(QToolTip::text().toStdString(), ::testing::HasSubstr("last answer 0.4 s ago"));
    QToolTip::hideText();
    QTest::mouseClick(harness_.window->machineStateBar().summaryLine(), Qt::LeftButton);
    EXPECT_EQ(QToolTip::text(), harness_.window->machineStateBar().summaryLine()->toolTip());
    QToolTip::hideText();
}

// The window's size and place from the last run; a first run keeps the window's own.
TEST(WindowPlaceTest, TheWindowStandsWhereItStoodLastRun) {
    const QTemporaryDir directory;
    const ui::WindowPlace place(directory.filePath(QStringLiteral("orvanta/window.ini")));
    QWidget first;
    first.setGeometry(40, 60, 700, 500);
    QWidget never;
    never.setGeometry(10, 20, 300, 200);
    place.restore(never);
    EXPECT_EQ(never.geometry(), QRect(10, 20, 300, 200));
    place.save(first);
    QWidget next;
    place.restore(next);
    EXPECT_EQ(next.size(), first.size());
    EXPECT_EQ(next.pos(), first.pos());
}

}  // namespace
}  // namespace orvanta

// Message boxes beside the main window: below the strip and the machine-state bar, over the
// pages, whatever the scale and the screen (ctest also runs this suite on a 1280 x 800 screen at
// twice the scale and on a 1024 x 600 screen), and one box per group.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <string>
#include <vector>

#include "tests/support/fake_unit_network.h"
#include "tests/ui/window_harness.h"
#include "ui/qt_reporter.h"

namespace orvanta {
namespace {

class MessageBoxesBesideTheConsole : public ::testing::Test {
protected:
    MessageBoxesBesideTheConsole() { reporter_.setBoxParent(window(), window()->head()); }
    ~MessageBoxesBesideTheConsole() override {
        for (QMessageBox* box : openBoxes()) {
            box->done(QMessageBox::Ok);
        }
        QCoreApplication::processEvents();
    }

    ui::COrvantaDlg* window() const { return harness_.window.get(); }
    std::vector<QMessageBox*> openBoxes() const {
        std::vector<QMessageBox*> open;
        for (QMessageBox* box : window()->findChildren<QMessageBox*>()) {
            if (box->isVisible()) {
                open.push_back(box);
            }
        }
        return open;
    }
    static QRect OnScreen(const QWidget& widget) {
        return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
    }

    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_};
    ui::QtReporter reporter_;
};

// The longest box a command raises: its title names every unit.
TEST_F(MessageBoxesBesideTheConsole, ABoxStandsBelowTheStripAndTheBarOverThePages) {
    BoxMessage message("Function 1 1 Illegal run state\n", BoxMessage::Kind::Warning,
                       "Shoot All: Tarlo 1, 2, 3, 4, 5, 6, 7, 8, 9, 10", 3);
    reporter_.openMessageBox(message, [] {});
    const std::vector<QMessageBox*> open = openBoxes();
    ASSERT_EQ(open.size(), 1u);
    const QRect box = open[0]->frameGeometry();
    const QRect head = OnScreen(*window()->head());
    const QRect screen = window()->screen()->availableGeometry();
    EXPECT_FALSE(box.intersects(head)) << "box " << box.y() << ", head bottom " << head.bottom();
    EXPECT_GT(box.top(), head.bottom());
    EXPECT_LT(box.top(), window()->frameGeometry().bottom());
    EXPECT_GE(box.left(), screen.left());
    EXPECT_LE(box.right(), screen.right());
}

// A box replaces the open box of its group, whose `closed` is told; other boxes stay.
TEST_F(MessageBoxesBesideTheConsole, ABoxReplacesTheOpenBoxOfItsGroupOnly) {
    int closed = 0;
    const auto box = [](const char* title, const char* group) {
        BoxMessage message("Function 2 0 Illegal run state\n", BoxMessage::Kind::Warning, title);
        message.group = group;
        return message;
    };
    reporter_.openMessageBox(box("Goto Frame: Tarlo 1", "Goto Frame 3"), [&closed] { ++closed; });
    reporter_.openMessageBox(box("Goto Frame: Tarlo 1, 2", "Goto Frame 3"), [] {});
    reporter_.openMessageBox(box("Shoot All: Tarlo 4", "Shoot All 3"), [] {});
    QCoreApplication::processEvents();
    QStringList titles;
    for (const QMessageBox* open : openBoxes()) {
        titles << open->windowTitle();
    }
    titles.sort();
    EXPECT_EQ(titles, QStringList({"Goto Frame: Tarlo 1, 2", "Shoot All: Tarlo 4"}));
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace orvanta

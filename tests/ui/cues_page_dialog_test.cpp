#include "ui/cues_page_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "tests/support/fake_unit_network.h"
#include "tests/ui/window_harness.h"
#include "ui/api_tab_ctrl.h"
#include "ui/dialog_controls.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kCuesTab = 4;
constexpr int kTableId = 1401;

// The Cues page in the main window, unit 1 connected and standing, cue 1 taking it to 50.
class CuesPageDialogTest : public ::testing::Test {
protected:
    CuesPageDialogTest() {
        net_.attach(harness_.context, 0, 0, 10.0f);
        Cue cue;
        cue.number = *CueNumber::Parse("1");
        cue.targets[0] = 50.0f;
        harness_.window->cueShow().Edit(QStringLiteral("Record cue 1"), {cue}, 0);
        harness_.window->tabs()->setCurrentIndex(kCuesTab);
        table_ = harness_.control<QTableView>(kTableId);
        QCoreApplication::processEvents();
    }
    // The field editing the selected cue's cell in `column`.
    QLineEdit* editCell(int column) {
        const QModelIndex cell = table_->model()->index(0, column);
        table_->setCurrentIndex(cell);
        table_->edit(cell);
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }

    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_};
    QTableView* table_ = nullptr;
};

// Space is a stop key everywhere in the window but in a cue's name or note, which take free text;
// Esc stops from there too.
TEST_F(CuesPageDialogTest, ANameTakesSpacesAndEscStillStops) {
    QLineEdit* field = editCell(ui::CueTableModel::Name);
    ASSERT_NE(field, nullptr);
    net_.sent.clear();

    QTest::keyClicks(field, QStringLiteral("Crane up `A`"));
    table_->setFocus();

    EXPECT_EQ(harness_.window->cueShow().player().list().at(0).name, "Crane up `A`");
    EXPECT_THAT(net_.log(), IsEmpty());
    QLineEdit* note = editCell(ui::CueTableModel::Note);
    ASSERT_NE(note, nullptr);
    QTest::keyClick(note, Qt::Key_Escape);
    EXPECT_THAT(net_.log(), ElementsAre("0:Stop"));
}

// F5 is GO of the selected cue wherever the focus is in the window: here it loads cue 1.
TEST_F(CuesPageDialogTest, TheGoKeyGoesToTheSelectedCue) {
    harness_.window->tabs()->tabBar()->setFocus();
    net_.sent.clear();
    QTest::keyClick(harness_.window->tabs()->tabBar(), Qt::Key_F5);
    EXPECT_THAT(net_.log(), ElementsAre("0:GotoFrame(50)", "0:GetGotoTime"));
}

}  // namespace
}  // namespace orvanta

/*
 * Edits a show of two cues through the show object, the table model and the Cues page, then
 * compares the player's cue list, the undo stack and the status line. The fixture joins these
 * parts over a fake network, so an edit made by one route can be read back from the player. A
 * table of edits runs through a single undo and redo test. Two further tests cover input that is
 * refused: a cue number that cannot be used and a path that is not a show file.
 */
#include "ui/cue_show.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/settings/settings_test_files.h"
#include "tests/support/console_harness.h"
#include "tests/support/fake_unit_network.h"
#include "ui/cues_page_dialog.h"
#include "ui/dialog_controls.h"

namespace orvanta::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two units at frames 10 and 20; cue 1 takes unit 1 to 100 and unit 3 (not connected) to 300,
// cue 2 unit 1 to 200.
class CueShowTest : public ::testing::Test {
public:
    // The members are already built when this body runs, so the units are attached and the cues
    // filled in behind the show and its model.
    CueShowTest() {
        net_.attach(harness_.context, 0, 0, 10.0f);
        net_.attach(harness_.context, 1, 0, 20.0f);
        std::vector<Cue> cues(2);
        cues[0].number = *CueNumber::Parse("1");
        cues[0].targets[0] = 100.0f;
        cues[0].targets[2] = 300.0f;
        cues[1].number = *CueNumber::Parse("2");
        cues[1].targets[0] = 200.0f;
        // Goes straight to the player's list and not through show_, so the tests start with
        // nothing to undo and a show that does not count as unsaved.
        player_.list().assign(cues);
        // Recording depends on the selection: with cue 1 selected, a new cue lands between 1 and 2
        // as 1.5.
        player_.Select(0);
        // The model was built before the list was filled, so it has to read the cues again before
        // a cell can be set by row.
        model_.reload();
    }

    // Gives the number alone for a cue without a name, else number, space and name, as in "1" or
    // "2 Jib".
    std::vector<std::string> numbers() const {
        std::vector<std::string> numbers;
        for (const Cue& cue : player_.list().cues()) {
            numbers.push_back(cue.number.text() + (cue.name.empty() ? "" : " " + cue.name));
        }
        return numbers;
    }

    test_support::FakeUnitNetwork net_;
    test_support::ConsoleHarness harness_{net_};
    CuePlayer player_{harness_.context, harness_.supervisor};
    // Declared before show_, whose callback appends to it.
    std::vector<std::string> remembered_;
    CueShow show_{player_, harness_.supervisor, harness_.reporter, test_support::SavingFiles(),
                  [this](const std::string& path) { remembered_.push_back(path); }};
    CueTableModel model_{show_, harness_.reporter, nullptr};
};

struct CueEdit {
    const char* name;
    // Takes the fixture itself, so an edit can reach the show, the model or the player; the
    // fixture's members are public for this.
    std::function<void(CueShowTest&)> edit;
    std::vector<std::string> after;  // each cue's number and name
};

// GoogleTest finds this by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const CueEdit& row, std::ostream* out) {
    *out << row.name;
}

class CueShowEdit : public CueShowTest, public ::testing::WithParamInterface<CueEdit> {};

// Each edit is one step back and forth: Undo gives the cues as they were, Redo as edited, and
// the show counts as unsaved until it is back where it was saved.
TEST_P(CueShowEdit, IsTakenBackWholeByUndoAndMadeAgainByRedo) {
    // A copy, since the edit changes the player's own list.
    const std::vector<Cue> before = player_.list().cues();
    ASSERT_FALSE(show_.unsaved());

    GetParam().edit(*this);
    const std::vector<Cue> after = player_.list().cues();

    EXPECT_EQ(numbers(), GetParam().after);
    EXPECT_TRUE(show_.unsaved());
    // One undo has to restore the whole list; an edit pushed as two steps would stop halfway here.
    show_.undoStack().undo();
    EXPECT_EQ(player_.list().cues(), before);
    EXPECT_FALSE(show_.unsaved());
    show_.undoStack().redo();
    EXPECT_EQ(player_.list().cues(), after);
}

// Sets a cell with the edit role, as a table's editor does. The result of setData is dropped, so
// tests of refused text look at the cues instead.
void SetCell(CueShowTest& test, int row, int column, const char* text) {
    test.model_.setData(test.model_.index(row, column), QString::fromUtf8(text), Qt::EditRole);
}

// The expected lists hold numbers and names only, so edits of a note or a target check their value
// inside the edit.
INSTANTIATE_TEST_SUITE_P(
    Edits, CueShowEdit,
    ::testing::Values(
        CueEdit{
            "RecordNew", [](CueShowTest& show) { show.show_.Record(false); }, {"1", "1.5", "2"}},
        CueEdit{"RecordIntoTheSelected",
                [](CueShowTest& show) {
                    show.show_.Record(true);
                    // Cue 1 had no target for unit 2; recording takes the frame where that unit
                    // stands, 20.
                    EXPECT_EQ(show.player_.list().at(0).targets[1], 20.0f);
                    // Unit 3 is not connected and so has no frame to record; its earlier target
                    // stays.
                    EXPECT_EQ(show.player_.list().at(0).targets[2], 300.0f);
                },
                {"1", "2"}},
        CueEdit{"Rename",
                [](CueShowTest& show) { SetCell(show, 1, CueTableModel::Name, "Jib \"down\" é"); },
                {"1", "2 Jib \"down\" é"}},
        CueEdit{"Renumber",
                [](CueShowTest& show) { SetCell(show, 1, CueTableModel::Number, "7.25"); },
                {"1", "7.25"}},
        CueEdit{"Note",
                [](CueShowTest& show) {
                    SetCell(show, 0, CueTableModel::Note, "slow");
                    EXPECT_EQ(show.player_.list().at(0).note, "slow");
                },
                {"1", "2"}},
        CueEdit{"Target",
                [](CueShowTest& show) {
                    CCuesPageDlg page(show.show_, show.harness_.context, show.harness_.reporter,
                                      nullptr);
                    auto* target = FindControl<QLineEdit>(&page, 1411);
                    target->setText(QStringLiteral("55.5"));
                    // setText does not emit editingFinished, so the end of typing is signalled by
                    // hand.
                    emit target->editingFinished();
                    EXPECT_EQ(show.player_.list().at(0).targets[1], 55.5f);
                },
                {"1", "2"}},
        CueEdit{"MoveDown", [](CueShowTest& show) { show.show_.Move(0, 1); }, {"2", "1"}},
        CueEdit{"Delete", [](CueShowTest& show) { show.show_.Delete(0); }, {"2"}}),
    [](const ::testing::TestParamInfo<CueEdit>& row) { return std::string(row.param.name); });

TEST_F(CueShowTest, ANumberTakenOrUnreadableIsRefusedAndChangesNothing) {
    // Row 1 is cue 2, and number 1 belongs to the cue in row 0.
    SetCell(*this, 1, CueTableModel::Number, "1");
    SetCell(*this, 1, CueTableModel::Number, "2,5");
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2"}));
    // A refused number must not leave an empty step on the undo stack.
    EXPECT_EQ(show_.undoStack().count(), 0);
    EXPECT_EQ(harness_.reporter.lastStatus(),
              "Cue number \"2,5\" refused: a number above 0 with up to 3 decimals");
}

// A refused show file leaves the cues as they were; one read replaces them, is remembered for
// the next start, and leaves nothing to undo.
TEST_F(CueShowTest, OpenReplacesTheCuesOnlyWithAFileItReads) {
    test_support::TempDirectory directory;
    const std::string saved = (directory.path() / "show.json").string();
    show_.Record(false);
    ASSERT_TRUE(show_.SaveAs(saved));
    EXPECT_FALSE(show_.unsaved());
    // Makes the list differ from the saved file, so the later Open has something to bring back:
    // 1.5 and 2 become 1, 1.5 and 2 again.
    show_.Delete(0);

    // The directory exists but is no file, which makes the read fail without touching the saved
    // show.
    EXPECT_FALSE(show_.Open(directory.path().string()));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1.5", "2"}));
    EXPECT_EQ(harness_.reporter.lastStatus(),
              "Show file \"" + directory.path().string() +
                  "\" is a directory, not a show file - the cues in the console are kept");

    EXPECT_TRUE(show_.Open(saved));
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "1.5", "2"}));
    EXPECT_FALSE(show_.unsaved());
    EXPECT_EQ(show_.undoStack().count(), 0);
    // SaveAs and Open of the same path leave one entry between them, and the refused directory
    // leaves none.
    EXPECT_THAT(remembered_, ElementsAre(saved));
}

}  // namespace
}  // namespace orvanta::ui

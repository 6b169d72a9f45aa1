/*
 * Drives the log page through its real widgets and checks which log lines it shows, copies, saves
 * and keeps in view. One group of tests runs inside the whole console window on a fake unit
 * network, so a line travels from a connection, a status poll or a direct add to the log, and from
 * there to the list's rows. The other group builds the page alone on a log of limited capacity,
 * where scrolling and the loss of old rows can be counted exactly. Both read the rows back from
 * the list's model and strip the time stamp before comparing, since the time differs from run to
 * run.
 */
#include "ui/log_page_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <string>

#include "base/logging_reporter.h"
#include "platform/qt_save_file.h"
#include "tests/settings/settings_test_files.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/recording_reporter.h"
#include "tests/ui/window_harness.h"
#include "ui/api_tab_ctrl.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

// Zero-based tab position, used both to select the page and to fetch its window, so it must follow
// the tab order.
constexpr int kLogTab = 5;
// The ids by which the tests look the page's controls up; they have to match the ids the dialog
// gives them.
constexpr int kFilter = 1301, kCopy = 1302, kSaveAs = 1303, kLines = 1304, kTakesOnly = 1305;

// Reads the model, not the painted view, so rows scrolled out of sight are included.
QStringList LinesOf(const QListView* lines) {
    QStringList texts;
    const QAbstractItemModel* rows = lines->model();
    for (int row = 0; row < rows->rowCount(); ++row) {
        texts << rows->index(row, 0).data().toString();
    }
    return texts;
}

// A line without its time stamp ("14:02:07  ").
QString Untimed(const QString& line) {
    // Eight characters of time and two spaces make ten. A string shorter than that, such as the
    // empty piece after a final newline, comes back empty.
    return line.mid(10);
}

QStringList Untimed(const QStringList& lines) {
    QStringList texts;
    for (const QString& line : lines) {
        texts << Untimed(line);
    }
    return texts;
}

// The console's window showing its Log page.
class LogPageDialogTest : public ::testing::Test {
protected:
    // The cast is unchecked: it relies on the window at this tab really being the log page.
    LogPageDialogTest() {
        harness_.window->tabs()->setCurrentIndex(kLogTab);
        page_ = static_cast<ui::CLogPageDlg*>(harness_.window->tabs()->pageWindow(kLogTab));
    }

    template <typename Widget>
    Widget* control(int id) const {
        return harness_.control<Widget>(id);
    }
    QStringList shown() const { return LinesOf(control<QListView>(kLines)); }
    // Calls the poll directly instead of waiting for a timer, so the count in a folded line is
    // exactly the number asked for.
    void poll(int times) {
        for (int time = 0; time < times; ++time) {
            harness_.window->supervisor().StatusPoll();
        }
    }

    // Declared before the harness, which is constructed from it and so must also be destroyed
    // first.
    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_};
    ui::CLogPageDlg* page_ = nullptr;
};

// Unit numbers are zero-based in the calls and one-based in the text: Open(1) is reported as "Unit
// 2", Open(3) as "Unit 4".
TEST_F(LogPageDialogTest, StatusTextsBoxesAndTheFoldedPollReachThePage) {
    net_.unitForNextConnect = 1;
    harness_.window->connectionPage().Open(1);
    // Set only after the first Open, so that one succeeds and the next is refused. The refusal
    // yields two lines, the unit's own and an alarm.
    net_.connectError = wsa_error::kConnectionRefused;
    harness_.window->connectionPage().Open(3);
    net_.unit(1).runState = 6;
    poll(3);
    const QStringList lines = shown();
    // Has to stop the test on a mismatch, because the checks below index the list up to 4.
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    EXPECT_EQ(Untimed(lines[0]), "Not Connected");
    EXPECT_EQ(Untimed(lines[1]), "Unit 2  Connected to Tarlo Api Server 2");
    EXPECT_EQ(Untimed(lines[2]), "Unit 4  Connection Refused");
    EXPECT_THAT(Untimed(lines[3]).toStdString(),
                ::testing::MatchesRegex("Alarm: [0-9:]{8} Tarlo 4: Not opened: Refused"));
    EXPECT_THAT(Untimed(lines[4]).toStdString(),
                ::testing::MatchesRegex("Tarlo Status 6 \\(x3, last [0-9:]{8}\\)"));
    EXPECT_THAT(lines[0].toStdString(), ::testing::MatchesRegex("[0-9]{2}:[0-9]{2}:[0-9]{2}  .*"));
}

TEST_F(LogPageDialogTest, TheFilterShowsOneUnitWithTheConsolesOwnLines) {
    auto& log = harness_.context.log;
    log.add("Lost", 0);
    log.add("Connection Refused", 2);
    log.add("Reconnected", 0);
    QComboBox* filter = control<QComboBox>(kFilter);
    // "All units" at index 0, then ten units, so a unit's zero-based number plus one is its filter
    // index.
    ASSERT_EQ(filter->count(), 11);
    EXPECT_EQ(filter->itemText(0), "All units");
    EXPECT_EQ(filter->itemText(10), "Unit 10");
    filter->setCurrentIndex(1);
    EXPECT_THAT(Untimed(shown()),
                ElementsAre("Not Connected", "Unit 1  Lost", "Unit 1  Reconnected"));
    // Added while the filter stands on unit 1: the line of unit 3 stays hidden, and the one that
    // belongs to no unit appears.
    log.add("Lost", 2);
    log.add("Stop All");
    EXPECT_THAT(Untimed(shown()),
                ElementsAre("Not Connected", "Unit 1  Lost", "Unit 1  Reconnected", "Stop All"));
    filter->setCurrentIndex(0);
    // The opening "Not Connected" and the five lines added above: the filter hid the line of unit
    // 3 without losing it.
    EXPECT_EQ(shown().size(), 6);
}

TEST_F(LogPageDialogTest, TakesOnlyShowsTheTakesLinesAlone) {
    auto& log = harness_.context.log;
    log.add("Lost", 0);
    log.addEvent("Take 1 Shoot All completed", std::nullopt, LogKind::Take);
    QCheckBox* takesOnly = control<QCheckBox>(kTakesOnly);
    EXPECT_EQ(takesOnly->text(), "Takes only");
    QTest::mouseClick(takesOnly, Qt::LeftButton);
    // Even "Not Connected", which the unit filter lets through, is hidden here.
    EXPECT_THAT(Untimed(shown()), ElementsAre("Take 1 Shoot All completed"));
    QTest::mouseClick(takesOnly, Qt::LeftButton);
    EXPECT_THAT(Untimed(shown()),
                ElementsAre("Not Connected", "Unit 1  Lost", "Take 1 Shoot All completed"));
}

TEST_F(LogPageDialogTest, CopyPutsTheShownLinesOnTheClipboardFromTheKeyboard) {
    harness_.context.log.add("Lost", 0);
    harness_.context.log.add("Lost", 4);
    // Index 5 is "Unit 5", the unit logged above as 4.
    control<QComboBox>(kFilter)->setCurrentIndex(5);
    QPushButton* copy = control<QPushButton>(kCopy);
    copy->setFocus();
    QTest::keyClick(copy, Qt::Key_Return);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied, shown().join('\n') + '\n');
    // The copied text ends in a newline, so splitting it leaves an empty last piece.
    EXPECT_THAT(Untimed(copied.split('\n')), ElementsAre("Not Connected", "Unit 5  Lost", ""));
}

// The lines are rows: the keyboard moves through them and Ctrl+C copies the current one.
TEST_F(LogPageDialogTest, CtrlCCopiesTheCurrentRow) {
    harness_.context.log.add("Lost", 0);
    harness_.context.log.add("Lost", 4);
    auto* lines = control<QListView>(kLines);
    lines->setFocus();
    // Home makes "Not Connected" in row 0 current and Down moves to row 1, the line expected on
    // the clipboard.
    QTest::keyClick(lines, Qt::Key_Home);
    QTest::keyClick(lines, Qt::Key_Down);
    QTest::keyClick(lines, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Untimed(QApplication::clipboard()->text()), "Unit 1  Lost");
}

TEST_F(LogPageDialogTest, SaveAsWritesTheShownLinesWhereTheOperatorChose) {
    test_support::TempDirectory directory;
    const QString path = QString::fromStdString((directory.path() / "shoot.log").string());
    int asked = 0;
    // Stands in for the file dialog: it answers at once with the path, so the save has finished
    // when the click returns.
    page_->setSavePathAsker([&](QWidget*, const std::function<void(const QString&)>& chosen) {
        ++asked;
        chosen(path);
    });
    QTest::mouseClick(control<QPushButton>(kSaveAs), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    // Saving adds its own "Log saved to" line once the file is written, so the page now shows one
    // line more than the file holds; only the first is compared.
    EXPECT_EQ(QString::fromStdString(test_support::ReadWholeFile(path.toStdString())),
              shown().mid(0, 1).join('\n') + '\n');
    EXPECT_EQ(harness_.statusLine(), "Log saved to " + path);
    EXPECT_EQ(Untimed(shown().back()), "Log saved to " + path);

    // Cancelled: nothing is written or said.
    page_->setSavePathAsker([](QWidget*, const std::function<void(const QString&)>&) {});
    QTest::mouseClick(control<QPushButton>(kSaveAs), Qt::LeftButton);
    EXPECT_EQ(harness_.statusLine(), "Log saved to " + path);
}

// In the file name of the Save as dialog, Space and back-quote are typed, never taken as stop
// keys; Esc stops every unit from there as from anywhere in the console.
TEST_F(LogPageDialogTest, TypingAFileNameInSaveAsStopsNothing) {
    // Gives the console a connected unit, so that a stop set off by a key would show in the
    // network's log.
    net_.attach(harness_.context, 0, 7);
    QTest::mouseClick(control<QPushButton>(kSaveAs), Qt::LeftButton);
    auto* dialog = harness_.window->findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    // This is the object name inside Qt's own file dialog; a native system dialog would offer no
    // such child to type into.
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(fileName, nullptr);
    fileName->setFocus();
    fileName->clear();
    QTest::keyClicks(fileName, QStringLiteral("take 12 `log"));
    EXPECT_EQ(fileName->text(), "take 12 `log");
    EXPECT_THAT(net_.log(), IsEmpty());

    QTest::keyClick(fileName, Qt::Key_Escape);
    EXPECT_THAT(net_.log(), ElementsAre("0:Stop"));
}

TEST_F(LogPageDialogTest, AFailedSaveAsSaysThePathAndTheReason) {
    test_support::TempDirectory directory;
    // The parent folder is never created, so opening the file fails whatever rights the test runs
    // with.
    const std::string path = (directory.path() / "no-such-folder" / "shoot.log").string();
    page_->setSavePathAsker([&](QWidget*, const std::function<void(const QString&)>& chosen) {
        chosen(QString::fromStdString(path));
    });
    QTest::mouseClick(control<QPushButton>(kSaveAs), Qt::LeftButton);
    const QString said =
        QString::fromStdString("Log could not be saved: " + path + ": No such file or directory");
    EXPECT_EQ(harness_.boxes, QStringList{said});
    EXPECT_EQ(Untimed(shown().back()), said);
}

TEST_F(LogPageDialogTest, LinesThatCameWhileAnotherPageWasShownAreFollowed) {
    harness_.window->tabs()->setCurrentIndex(1);
    for (int line = 1; line <= 200; ++line) {
        harness_.context.log.add("Line " + std::to_string(line));
    }
    harness_.window->tabs()->setCurrentIndex(kLogTab);
    // Lets the view lay out its new rows; the scroll bar's range is not settled before that.
    QCoreApplication::processEvents();
    const QScrollBar* bar = control<QListView>(kLines)->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

// The page on a log small enough to drop its oldest lines, in a window of its own, short enough
// to scroll.
class LogPageScrollingTest : public ::testing::Test {
protected:
    static constexpr std::size_t kCapacity = 200;

    LogPageScrollingTest() {
        // At its smallest size the page is too short for the 100 lines added below, so there is
        // something to scroll.
        dialog_.resize(dialog_.minimumSize());
        dialog_.show();
        for (int line = 1; line <= 100; ++line) {
            add(line);
        }
    }

    // The view lays its rows out as the event loop turns, as it would for the operator.
    void add(int line) {
        log_.add("Line " + std::to_string(line));
        QCoreApplication::processEvents();
    }
    QScrollBar* bar() const { return lines_->verticalScrollBar(); }
    // Probes just inside the viewport's top left corner; with no row there the result is empty.
    QString firstVisibleLine() const {
        return Untimed(lines_->indexAt(QPoint(2, 2)).data().toString());
    }

    // The order of these members matters: the page takes the log and the reporter, the dialog
    // takes the page and the file calls, and the list is looked up in the finished dialog.
    OperatorLog log_{std::chrono::system_clock::now, kCapacity};
    test_support::RecordingReporter reporter_;
    LogPage page_{log_, reporter_};
    QtSaveFileCalls files_;
    ui::CLogPageDlg dialog_{page_, files_, nullptr};
    QListView* lines_ = ui::FindControl<QListView>(&dialog_, kLines);
};

TEST_F(LogPageScrollingTest, FollowsTheEndUntilTheOperatorScrollsUp) {
    ASSERT_GT(bar()->maximum(), 0);
    EXPECT_EQ(bar()->value(), bar()->maximum());
    add(101);
    EXPECT_EQ(bar()->value(), bar()->maximum());

    bar()->setValue(10);
    const QString reading = firstVisibleLine();
    // Brings the log to 150 lines, below its capacity, so no row is dropped and the reading place
    // can only move if the view follows the end.
    for (int line = 102; line <= 150; ++line) {
        add(line);
    }
    EXPECT_EQ(firstVisibleLine(), reading);
    EXPECT_LT(bar()->value(), bar()->maximum());

    // Back at the end, it follows again.
    bar()->setValue(bar()->maximum());
    add(151);
    EXPECT_EQ(bar()->value(), bar()->maximum());
    EXPECT_EQ(Untimed(LinesOf(lines_).back()), "Line 151");
}

TEST_F(LogPageScrollingTest, DropsItsOldestRowsWithTheLogAndKeepsTheOperatorsPlace) {
    for (int line = 101; line <= 200; ++line) {
        add(line);
    }
    bar()->setValue(150);
    ASSERT_EQ(firstVisibleLine(), "Line 151");
    for (int line = 201; line <= 260; ++line) {
        add(line);
    }
    const QStringList shown = LinesOf(lines_);
    ASSERT_EQ(shown.size(), static_cast<qsizetype>(kCapacity));
    EXPECT_EQ(Untimed(shown.front()), "Line 61");
    EXPECT_EQ(Untimed(shown.back()), "Line 260");
    // Line 151 was at the top; 60 rows above it have gone.
    EXPECT_EQ(firstVisibleLine(), "Line 151");
    EXPECT_EQ(bar()->value(), 90);
}

TEST_F(LogPageScrollingTest, AFoldedLineShowsItsCountInPlace) {
    bar()->setValue(0);
    log_.add("Line 90");
    log_.add("Line 90");
    EXPECT_THAT(Untimed(LinesOf(lines_)[89]).toStdString(),
                ::testing::MatchesRegex("Line 90 \\(x3, last [0-9:]{8}\\)"));
    EXPECT_EQ(LinesOf(lines_).size(), 100);
    EXPECT_EQ(bar()->value(), 0);
}

// A line far wider than the page, followed by short ones, shown afresh or grown by its count,
// can be scrolled sideways to its end.
TEST_F(LogPageScrollingTest, EveryLineCanBeScrolledToItsEnd) {
    const std::string wide = "Line " + std::string(300, 'w') + " end";
    // Two things must hold: the row is as wide as its text, and the furthest scroll position plus
    // the viewport's width reaches the text's end. Either alone could still leave the end cut off.
    const auto reachesItsEnd = [this](int row) {
        const QModelIndex index = lines_->model()->index(row, 0);
        const int textWidth = lines_->fontMetrics().horizontalAdvance(index.data().toString());
        const int reach = lines_->horizontalScrollBar()->maximum() + lines_->viewport()->width();
        return lines_->visualRect(index).width() >= textWidth && reach >= textWidth;
    };
    log_.add(wide);
    QCoreApplication::processEvents();
    // Rows 0 to 99 hold the fixture's lines, so the wide one is row 100.
    EXPECT_TRUE(reachesItsEnd(100));
    add(101);
    EXPECT_TRUE(reachesItsEnd(100));

    // Shown afresh, with the wide line below the first rows.
    page_.SetUnitFilter(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(reachesItsEnd(100));

    for (int time = 0; time < 3; ++time) {
        log_.add(wide + " and more");
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(reachesItsEnd(102)) << LinesOf(lines_).back().toStdString();
}

}  // namespace
}  // namespace orvanta

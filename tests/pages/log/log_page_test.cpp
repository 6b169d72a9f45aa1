/*
 * Feeds entries into a real OperatorLog and compares the rows that reach a recording view with the
 * expected ones. The log takes its time from a clock that the fixture moves by hand, so the times
 * in the expected rows are known beforehand. The page tells the view either the whole list or a
 * single row to append, replace or remove, and the view applies this to a plain vector. Comparing
 * that vector with the page's ShownLines() catches a view that has drifted from the log. The save
 * tests write the shown rows to a temporary directory and check what the operator is told.
 */
#include "pages/log/log_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/logging_reporter.h"
#include "tests/settings/settings_test_files.h"
#include "tests/support/recording_reporter.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The page's rows as the view was told them.
class RecordingLogPageView : public LogPageView {
public:
    void showLines(const std::vector<std::string>& shown) override {
        lines = shown;
        ++wholeShows;
    }
    void appendLine(std::string_view line) override { lines.emplace_back(line); }
    // Rows are counted from the end: 0 is the last row, and with five rows a fromEnd of 4 is index
    // 5 - 1 - 4 = 0. A bad position fails the assertion, which returns before the vector is
    // touched.
    void replaceLine(std::size_t fromEnd, std::string_view line) override {
        ASSERT_LT(fromEnd, lines.size());
        lines[lines.size() - 1 - fromEnd] = line;
    }
    void removeFirstLine() override {
        ASSERT_FALSE(lines.empty());
        lines.erase(lines.begin());
    }

    std::vector<std::string> lines;
    int wholeShows = 0;
};

// A moment `second` seconds into the test's clock.
std::chrono::system_clock::time_point ShootTime(int second) {
    return std::chrono::system_clock::from_time_t(0) + std::chrono::seconds(second);
}

class LogPageTest : public ::testing::Test {
protected:
    // The lambda reads now_ at each call, so the fixture can move time after the log is built.
    // Members are built in declaration order, so log_ has to stay above page_, which takes it.
    explicit LogPageTest(std::size_t capacity = OperatorLog::kDefaultCapacity)
        : log_([this] { return now_; }, capacity) {}

    std::string at(int second) const { return ClockTime(ShootTime(second)); }
    // The clock moves after the entry is logged, so the first add carries at(0), the second at(1).
    // Units count from 0 here but from 1 in the rows: unit 1 reads "Unit 2".
    void add(const char* text, std::optional<int> unit = std::nullopt) {
        log_.add(text, unit);
        now_ += std::chrono::seconds(1);
    }

    std::chrono::system_clock::time_point now_ = ShootTime(0);
    OperatorLog log_;
    test_support::RecordingReporter reporter_;
    RecordingLogPageView view_;
    LogPage page_{log_, reporter_};
};

// The first entry is logged before the view is attached and must come with the opening list. The
// repeated status folds into one row that keeps its first time and gains a count and the last
// time.
TEST_F(LogPageTest, ShowsTheLogSoFarAndEachLineAsItComes) {
    add("Not Connected");
    page_.InitialiseWindow(view_);
    add("Connection Refused", 1);
    add("Tarlo Status 1\n");
    add("Tarlo Status 1\n");
    EXPECT_THAT(view_.lines,
                ElementsAre(at(0) + "  Not Connected", at(1) + "  Unit 2  Connection Refused",
                            at(2) + "  Tarlo Status 1 (x2, last " + at(3) + ")"));
    // A window made again finds the page already initialised.
    RecordingLogPageView second;
    page_.InitialiseWindow(second);
    EXPECT_THAT(second.lines, IsEmpty());
}

// Lost at second 3 folds into the row of second 1 although another unit's entry lies between them.
// Hidden entries stay in the log: six adds with one fold make the five rows seen once the filter
// is cleared.
TEST_F(LogPageTest, AUnitsFilterHidesTheOtherUnitsLinesAndKeepsTheConsolesOwn) {
    page_.InitialiseWindow(view_);
    add("Stop All");
    add("Lost", 2);
    add("Connection Refused", 4);
    add("Lost", 2);
    page_.SetUnitFilter(2);
    EXPECT_THAT(view_.lines, ElementsAre(at(0) + "  Stop All",
                                         at(1) + "  Unit 3  Lost (x2, last " + at(3) + ")"));
    add("Shoot refused", 4);
    add("Reconnected", 2);
    EXPECT_EQ(view_.lines.back(), at(5) + "  Unit 3  Reconnected");
    EXPECT_EQ(page_.ShownText(), at(0) + "  Stop All\n" + at(1) + "  Unit 3  Lost (x2, last " +
                                     at(3) + ")\n" + at(5) + "  Unit 3  Reconnected\n");
    page_.SetUnitFilter(std::nullopt);
    EXPECT_EQ(view_.lines.size(), 5u);
}

TEST_F(LogPageTest, TakesOnlyShowsTheTakesLinesUnderEveryUnitFilter) {
    page_.InitialiseWindow(view_);
    add("Tarlo Status 4\n");
    log_.addEvent("Take 1 Shoot All completed", std::nullopt, LogKind::Take);
    now_ += std::chrono::seconds(1);
    add("Lost", 2);
    page_.SetUnitFilter(2);
    // The take has no unit, so the filter for unit 2 lets it through. Lost does match that unit
    // and is hidden for its kind alone.
    page_.SetTakesOnly(true);
    EXPECT_THAT(view_.lines, ElementsAre(at(1) + "  Take 1 Shoot All completed"));
    // A line counted again, and lines of every kind, while only the takes show.
    add("Tarlo Status 4\n");
    add("Lost", 2);
    log_.addEvent("Take 2 Repeat Run All stopped by Esc key", std::nullopt, LogKind::Take);
    EXPECT_THAT(view_.lines, ElementsAre(at(1) + "  Take 1 Shoot All completed",
                                         at(5) + "  Take 2 Repeat Run All stopped by Esc key"));
    EXPECT_EQ(view_.lines, page_.ShownLines());
    page_.SetTakesOnly(false);
    EXPECT_THAT(view_.lines, ElementsAre(at(0) + "  Tarlo Status 4 (x2, last " + at(3) + ")",
                                         at(1) + "  Take 1 Shoot All completed",
                                         at(2) + "  Unit 3  Lost (x2, last " + at(4) + ")",
                                         at(5) + "  Take 2 Repeat Run All stopped by Esc key"));
}

// A unit with a name is named beside its number on every line about it, counted lines too.
TEST_F(LogPageTest, LinesAboutANamedUnitNameIt) {
    PerUnit<std::string> names;
    names[2] = "Crane A";
    // Names are given at construction, hence a second page on the same log. The fixture's page_
    // gets no view in this test, so view_ hears from this page alone.
    LogPage page{log_, reporter_, names};
    page.InitialiseWindow(view_);
    add("Lost", 2);
    add("Lost", 2);
    add("Connection Refused", 4);
    EXPECT_THAT(view_.lines, ElementsAre(at(0) + "  Unit 3 Crane A  Lost (x2, last " + at(1) + ")",
                                         at(2) + "  Unit 5  Connection Refused"));
    EXPECT_EQ(page.ShownLines(), view_.lines);
}

// A small log so that its oldest lines are dropped while the page watches.
class BoundedLogPageTest : public LogPageTest,
                           public ::testing::WithParamInterface<std::optional<int>> {
protected:
    BoundedLogPageTest() : LogPageTest(kCapacity) {}
    static constexpr std::size_t kCapacity = OperatorLog::kFoldWindow + 8;
};

// Whatever comes, folds and drops, the page's rows are the log's entries under the filter, and
// never more rows than the log holds.
TEST_P(BoundedLogPageTest, RowsFollowTheLogThroughFoldsAndDrops) {
    // Set before the page has a view, so the opening list is already filtered and counts as the
    // first whole show.
    page_.SetUnitFilter(GetParam());
    page_.InitialiseWindow(view_);
    // The standard fixes what mt19937 yields for a given seed, so a failure comes back at the same
    // step in the next run.
    std::mt19937 random(20261216);
    const std::vector<std::optional<int>> units{std::nullopt, 0, 2, 7};
    for (int step = 0; step < 600; ++step) {
        // Few texts, so that lines come again within the fold window and beyond it.
        const std::string text = "Event " + std::to_string(random() % 60);
        log_.add(text, units[random() % units.size()]);
        now_ += std::chrono::milliseconds(700);
        ASSERT_EQ(view_.lines, page_.ShownLines()) << "after step " << step;
        ASSERT_LE(view_.lines.size(), kCapacity);
        if (step == 300) {
            page_.SetUnitFilter(GetParam() ? std::nullopt : std::optional(2));
        }
    }
    // One whole show comes from InitialiseWindow and one from the filter change at step 300. A
    // higher count would mean that a fold or a drop had sent the whole list again.
    EXPECT_EQ(view_.wholeShows, 2);
}

INSTANTIATE_TEST_SUITE_P(Filters, BoundedLogPageTest,
                         ::testing::Values(std::nullopt, std::optional(0), std::optional(2)),
                         [](const ::testing::TestParamInfo<std::optional<int>>& row) {
                             return row.param ? "Unit" + std::to_string(*row.param + 1)
                                              : std::string("AllUnits");
                         });

class LogPageSaveTest : public LogPageTest {
protected:
    LogPageSaveTest() {
        page_.InitialiseWindow(view_);
        add("Connected to Tarlo Api Server 1", 0);
        add("Connected to Tarlo Api Server 2", 1);
        // Leaves one of the two lines shown, so a save that wrote the whole log would be noticed.
        page_.SetUnitFilter(1);
    }
    test_support::TempDirectory directory_;
};

TEST_F(LogPageSaveTest, SaveAsWritesTheShownLinesAndSaysWhere) {
    const std::string path = (directory_.path() / "shoot.log").string();
    // The temporary stream closes at the end of this statement, so the older text is on disk
    // before SaveAs runs and has to be replaced, not added to.
    std::ofstream(path) << "an older log\n";
    page_.SaveAs(path, test_support::SavingFiles());
    EXPECT_EQ(test_support::ReadWholeFile(path),
              at(1) + "  Unit 2  Connected to Tarlo Api Server 2\n");
    EXPECT_THAT(reporter_.statuses, ElementsAre("Log saved to " + path));
    EXPECT_THAT(reporter_.boxes, IsEmpty());
}

TEST_F(LogPageSaveTest, AFailedSaveNamesThePathAndTheReasonInABox) {
    test_support::FailingFileCalls fullDisk(ENOSPC);
    // The first case fails in the file system, since the directory "gone" is never made. The
    // second gets ENOSPC from the fake file calls, whatever room the disk has.
    const struct {
        const char* name;
        std::string path;
        FileCalls& calls;
        const char* reason;
    } cases[] = {
        {"NoSuchDirectory", (directory_.path() / "gone" / "shoot.log").string(),
         test_support::SavingFiles(), "No such file or directory"},
        {"DiskFull", (directory_.path() / "shoot.log").string(), fullDisk,
         "No space left on device"},
    };
    for (const auto& c : cases) {
        reporter_.clear();
        page_.SaveAs(c.path, c.calls);
        EXPECT_THAT(reporter_.boxes,
                    ElementsAre("Log could not be saved: " + c.path + ": " + c.reason))
            << c.name;
        EXPECT_THAT(reporter_.statuses, IsEmpty()) << c.name;
    }
    // A failed save must leave nothing under the wanted name, not even an empty file.
    EXPECT_FALSE(std::filesystem::exists(directory_.path() / "shoot.log"));
}

}  // namespace
}  // namespace orvanta

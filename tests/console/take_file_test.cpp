/*
 * Checks how takes become CSV text and how that text is kept in one file per day. CsvRecord and
 * ParseCsv are first tested as a pair on plain strings. The fixture then gives each test its own
 * temporary directory, a recording reporter and a hand-driven scheduler, and the tests pass fixed
 * takes to TakeFile and read the results back from disk or from the reporter. The failure cases
 * put something other than a regular file at the day's path before the TakeFile is made.
 */
#include "console/take_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/daily_log_file.h"
#include "tests/settings/settings_test_files.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_reporter.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using std::chrono::day;
using std::chrono::December;
using std::chrono::year;
using std::chrono::year_month_day;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Fields = std::vector<std::string>;

// Must name the same date as ShootDayAt, since the takes are dated by one and the file is looked
// up by the other.
constexpr year_month_day kShootDay = year(2026) / December / day(16);

// A moment of the shoot day in local time, so that the file names do not depend on the time
// zone.
std::chrono::system_clock::time_point ShootDayAt(int hour, int minute, int second) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 11 is December.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 16;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value has mktime work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

TEST(CsvRecord, QuotesOnlyTheFieldsThatNeedItAndReadsBack) {
    const struct {
        const char* name;
        Fields fields;
        const char* record;
    } cases[] = {
        {"Plain", {"7", "Shoot All"}, "7,Shoot All\r\n"},
        {"Comma", {"Tarlo 1, Tarlo 2"}, "\"Tarlo 1, Tarlo 2\"\r\n"},
        {"Quote", {"Crane \"A\""}, "\"Crane \"\"A\"\"\"\r\n"},
        {"LineBreaks", {"one\ntwo", "three\r\nfour"}, "\"one\ntwo\",\"three\r\nfour\"\r\n"},
        {"EmptyFields", {"", "x", ""}, ",x,\r\n"},
    };
    // All the records are also parsed as one text: the line break inside "three\r\nfour" equals
    // the record ending, so a parser that ignored the quotes would split that record and shift
    // those after it.
    std::string file;
    std::vector<Fields> written;
    for (const auto& c : cases) {
        EXPECT_EQ(CsvRecord(c.fields), c.record) << c.name;
        file += c.record;
        written.push_back(c.fields);
    }
    EXPECT_EQ(ParseCsv(file), written);
}

// `startSecond` is the second within 14:02, and every take ends at 14:03:10. The first unit's name
// holds quotes and there are two units, so the joined names need both quote doubling and a quoted
// comma.
Take ShootAllTake(int number, int startSecond) {
    Take take;
    take.number = number;
    take.kind = "Shoot All";
    take.started = ShootDayAt(14, 2, startSecond);
    take.ended = ShootDayAt(14, 3, 10);
    take.units = {{0, "Tarlo 1 Crane \"A\"", 10.0f, 110.5f}, {2, "Tarlo 3", 0.0f, 57.25f}};
    take.result = TakeResult::Stopped;
    take.by = "Esc key";
    return take;
}

class TakeFileTest : public ::testing::Test {
protected:
    fs::path takesDirectory() const { return directory_.path() / "state" / "orvanta"; }
    fs::path dayFile() const { return takesDirectory() / TakesFileName(kShootDay); }

    test_support::TempDirectory directory_;
    test_support::RecordingReporter reporter_;
    test_support::ManualScheduler scheduler_;
};

// The inner block destroys the first TakeFile, so the second can know of take 2 only from the
// disk. Four records, one header and three takes, show that the restart appended without a second
// header.
TEST_F(TakeFileTest, ANewDaysFileBeginsWithItsHeaderAndARestartGoesOnNumbering) {
    {
        TakeFile file(takesDirectory(), reporter_, scheduler_);
        EXPECT_EQ(file.lastTakeNumber(kShootDay), 0);
        file.keep(ShootAllTake(1, 7));
        file.keep(ShootAllTake(2, 30));
    }
    TakeFile restarted(takesDirectory(), reporter_, scheduler_);
    EXPECT_EQ(restarted.lastTakeNumber(kShootDay), 2);
    restarted.keep(ShootAllTake(3, 45));

    // The units share one record: names, start and end values are each joined with a comma and a
    // space in unit order, and 10.0f is written as "10".
    const Fields record{
        "1",           "Shoot All", "2026-12-16 14:02:07",          "2026-12-16 14:03:10",
        "stopped",     "Esc key",   "Tarlo 1 Crane \"A\", Tarlo 3", "10, 0",
        "110.5, 57.25"};
    EXPECT_EQ(dayFile().filename(), "takes-2026-12-16.csv");
    const std::vector<Fields> records = ParseCsv(test_support::ReadWholeFile(dayFile()));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], TakesFileHeader());
    EXPECT_EQ(records[1], record);
    EXPECT_EQ(records[2][0], "2");
    EXPECT_EQ(records[3][0], "3");
    EXPECT_THAT(reporter_.statuses, IsEmpty());
}

// What stands at the day's path, and what the operator is told.
struct UnwritableCase {
    const char* name;
    std::function<void(const fs::path& file)> make;
    // The end of the status text, after the file's path and a colon.
    const char* reason;
};

void PrintTo(const UnwritableCase& row, std::ostream* out) {
    *out << row.name;
}

class TakeFileFailure : public TakeFileTest,
                        public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(TakeFileFailure, IsSaidOnceAndNothingIsWrittenThrough) {
    fs::create_directories(takesDirectory());
    GetParam().make(dayFile());
    TakeFile file(takesDirectory(), reporter_, scheduler_);
    // For the link case this also shows that the link is not followed for reading, as its target
    // holds a take numbered 9.
    EXPECT_EQ(file.lastTakeNumber(kShootDay), 0);
    file.keep(ShootAllTake(1, 7));
    // The failure is told from the scheduler's turn, not from inside keep, so nothing is reported
    // until the clock is advanced, even by zero.
    EXPECT_THAT(reporter_.statuses, IsEmpty());
    scheduler_.advance(std::chrono::milliseconds(0));
    file.keep(ShootAllTake(2, 30));
    scheduler_.advance(std::chrono::milliseconds(500));
    // ElementsAre demands exactly one status, so the second failed keep must add none.
    EXPECT_THAT(reporter_.statuses, ElementsAre("Takes file could not be written: " +
                                                dayFile().string() + ": " + GetParam().reason));
    EXPECT_TRUE(file.failed());
    // symlink_status looks at the link itself; plain status would follow it to elsewhere.csv and
    // find a regular file.
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(dayFile())));
}

INSTANTIATE_TEST_SUITE_P(
    DayFiles, TakeFileFailure,
    ::testing::Values(
        UnwritableCase{"Directory", [](const fs::path& file) { fs::create_directories(file); },
                       "not a regular file (a directory)"},
        // Opening a FIFO nobody reads would wait for ever.
        UnwritableCase{"Fifo", [](const fs::path& file) { ::mkfifo(file.c_str(), 0600); },
                       "not a regular file (a FIFO)"},
        UnwritableCase{"LinkToAFile",
                       [](const fs::path& file) {
                           // The temporary stream closes at the end of this statement, so the
                           // target is complete before the link to it exists.
                           std::ofstream(file.parent_path() / "elsewhere.csv") << "9,x\r\n";
                           fs::create_symlink(file.parent_path() / "elsewhere.csv", file);
                       },
                       "not a regular file (a symbolic link)"}),
    [](const ::testing::TestParamInfo<UnwritableCase>& row) {
        // GoogleTest accepts only letters, digits and underscores here, so case names must have no
        // spaces and must be unique.
        return std::string(row.param.name);
    });

}  // namespace
}  // namespace orvanta

/*
 * Checks that an operator log is mirrored into one text file per day, and what happens when that
 * file cannot be written. A test moves now_, which the log and the file both read as their clock,
 * adds lines and then reads the file back from a temporary directory. The log folds repeated
 * lines, so a count reaches the file later than the line itself: when the line leaves the fold
 * window or the file object is destroyed. A write failure is reported through the manual
 * scheduler, so tests advance it before they look for the message. The last tests check the choice
 * of directory and the file names without the fixture.
 */
#include "console/daily_log_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/logging_reporter.h"
#include "tests/settings/settings_test_files.h"
#include "tests/support/manual_scheduler.h"
#include "tests/support/recording_reporter.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;
using std::chrono::day;
using std::chrono::December;
using std::chrono::November;
using std::chrono::year;
using std::chrono::year_month_day;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A moment of a day in local time, so that the file names do not depend on the time zone.
std::chrono::system_clock::time_point LocalTime(year_month_day date, int hour, int minute,
                                                int second) {
    // std::tm counts years from 1900 and months from 0, so December 2026 becomes 126 and 11. The
    // day of the month is stored as it is.
    std::tm local{};
    local.tm_year = static_cast<int>(date.year()) - 1900;
    local.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    local.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time holds on that date; a
    // fixed 0 or 1 could shift the hour.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Gives an empty list when the file cannot be opened. The line ends are dropped, so a last line
// without one looks like a whole line; a test that needs the exact bytes uses ReadWholeFile
// instead.
std::vector<std::string> LinesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

constexpr year_month_day kShootDay = year(2026) / December / day(16);
constexpr year_month_day kNextDay = year(2026) / December / day(17);

// The log on a clock the test sets, its texts shown through a logging reporter as the console
// does, and the file written into a directory of the test's own.
class DailyLogFileTest : public ::testing::Test {
protected:
    // Replaces any earlier file object. Lines added before this call are already in the log, and
    // the first test expects them in the file too.
    void start(fs::path directory) {
        file_ = std::make_unique<DailyLogFile>(log_, std::move(directory), reporter_, scheduler_,
                                               [this] { return now_; });
    }
    void start() { start(logDirectory()); }
    // Two levels below the temporary directory, and neither exists at first, so writing the file
    // has to create both.
    fs::path logDirectory() const { return directory_.path() / "state" / "orvanta"; }
    fs::path fileOf(year_month_day day) const { return logDirectory() / LogFileName(day); }
    void add(const char* text, std::optional<int> unit = std::nullopt) { log_.add(text, unit); }
    // Adds `count` different lines, "Line 1", "Line 2", ...
    void addLines(int count) {
        // The number makes the texts differ, so none folds into another and each new line moves
        // the older ones nearer the end of the fold window.
        for (int line = 1; line <= count; ++line) {
            log_.add("Line " + std::to_string(line));
        }
    }

    // Members are destroyed in reverse order. The file goes first, while the log, reporter and
    // scheduler it was given still exist and it can still write its last counts; the directory
    // goes last.
    test_support::TempDirectory directory_;
    std::chrono::system_clock::time_point now_ = LocalTime(kShootDay, 14, 2, 7);
    OperatorLog log_{[this] { return now_; }};
    test_support::RecordingReporter shown_;
    // Shows a text on shown_ and adds it to log_. add() goes straight to log_, so its lines do not
    // appear in shown_.
    LoggingReporter reporter_{shown_, log_};
    test_support::ManualScheduler scheduler_;
    std::unique_ptr<DailyLogFile> file_;
};

TEST_F(DailyLogFileTest, WritesEachLineWhenAddedAndTheCountOnceTheLineCanNoLongerComeAgain) {
    add("Settings: 1 line not understood - see Log");
    start();
    add("Connected to Tarlo Api Server 3", 2);
    add("Tarlo Status 1\n");
    // 63 seconds after 14:02:07 is 14:03:10. The two repeats leave the file at three lines; their
    // time shows up later, in the count.
    now_ += std::chrono::seconds(63);
    add("Tarlo Status 1\n");
    add("Tarlo Status 1\n");
    EXPECT_THAT(LinesOf(fileOf(kShootDay)),
                ElementsAre("14:02:07  Settings: 1 line not understood - see Log",
                            "14:02:07  Unit 3  Connected to Tarlo Api Server 3",
                            "14:02:07  Tarlo Status 1"));

    // The status text leaves the fold window with the 32nd line after it.
    now_ += std::chrono::seconds(10);
    addLines(OperatorLog::kFoldWindow);
    const std::vector<std::string> lines = LinesOf(fileOf(kShootDay));
    ASSERT_EQ(lines.size(), 3 + OperatorLog::kFoldWindow + 1);
    EXPECT_EQ(lines[3], "14:03:20  Line 1");
    EXPECT_EQ(lines[lines.size() - 2],
              "14:03:20  Tarlo Status 1 (3 times in all, the last at 14:03:10)");
    EXPECT_EQ(lines.back(), "14:03:20  Line 32");
}

TEST_F(DailyLogFileTest, ClosingWritesTheCountsOfLinesStillComingAgain) {
    start();
    // The texts come at 0, 0.5, 1, 1.5 and 2 seconds after 14:02:07, so the last is at 14:02:09.
    // The clock then stands half a second later, which still prints as 14:02:09 for "Stopped".
    for (int poll = 0; poll < 5; ++poll) {
        add("Tarlo Status 6\n");
        now_ += std::chrono::milliseconds(500);
    }
    add("Stopped", 3);
    add("Stopped", 3);
    now_ = LocalTime(kShootDay, 14, 5, 0);
    // Destroying the object writes the pending counts, oldest line first, stamped with the closing
    // time of 14:05:00 rather than that of the last repeat.
    file_.reset();
    EXPECT_THAT(LinesOf(fileOf(kShootDay)),
                ElementsAre("14:02:07  Tarlo Status 6", "14:02:09  Unit 4  Stopped",
                            "14:05:00  Tarlo Status 6 (5 times in all, the last at 14:02:09)",
                            "14:05:00  Unit 4  Stopped (2 times in all, the last at 14:02:09)"));
}

TEST_F(DailyLogFileTest, ANewDayStartsANewFileAtMidnight) {
    now_ = LocalTime(kShootDay, 23, 59, 58);
    start();
    add("Tarlo Status 1\n");
    add("Before midnight");
    now_ = LocalTime(kNextDay, 0, 0, 1);
    // Folds into the entry from before midnight, so it writes no line of its own and "After
    // midnight" becomes the first line of the new file.
    add("Tarlo Status 1\n");
    add("After midnight");
    addLines(OperatorLog::kFoldWindow);
    EXPECT_THAT(LinesOf(fileOf(kShootDay)),
                ElementsAre("23:59:58  Tarlo Status 1", "23:59:58  Before midnight"));
    const std::vector<std::string> nextDay = LinesOf(fileOf(kNextDay));
    // Stops the test here if the file is missing or too short, since nextDay[0] on an empty list
    // would be undefined behaviour.
    ASSERT_GE(nextDay.size(), 2u);
    EXPECT_EQ(nextDay[0], "00:00:01  After midnight");
    // A count that runs past midnight is written in the day it is written.
    EXPECT_THAT(nextDay, ::testing::Contains(
                             "00:00:01  Tarlo Status 1 (2 times in all, the last at 00:00:01)"));
    EXPECT_EQ(file_->currentPath(), fileOf(kNextDay));
}

// A file in the log directory before the day's file opens, and whether it is still there after.
struct KeptFile {
    std::string name;
    bool keptOnShootDay;
    bool keptOnNextDay;
};

TEST_F(DailyLogFileTest, OpeningADaysFileDeletesLogFilesMoreThan30DaysOlder) {
    // The limit falls between 29 and 30 days. On 16 December the log of 16 November is 30 days old
    // and goes, while that of 17 November is 29 days old and stays until the file of 17 December
    // is opened. Later dates, and names that do not read as a log file's day, are kept however old
    // they look.
    const KeptFile files[] = {
        {"orvanta-2026-11-16.log", false, false},  // 30 days before the shoot
        {"orvanta-2026-11-17.log", true, false},   // 29 days before
        {"orvanta-2026-12-01.log", true, true},
        {"orvanta-2027-01-20.log", true, true},  // after a clock that was set wrong
        {"orvanta-2025-01-01.log.gz", true, true},
        {"orvanta-2025-02-30.log", true, true},  // no day
        {"notes-2025-01-01.log", true, true},
        {"orvanta-1-1-1.log", true, true},
    };
    fs::create_directories(logDirectory());
    for (const KeptFile& file : files) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the log file starts.
        std::ofstream(logDirectory() / file.name) << "old\n";
    }
    start();
    add("Shoot day");
    for (const KeptFile& file : files) {
        EXPECT_EQ(fs::exists(logDirectory() / file.name), file.keptOnShootDay) << file.name;
    }
    now_ = LocalTime(kNextDay, 8, 0, 0);
    add("Next day");
    for (const KeptFile& file : files) {
        EXPECT_EQ(fs::exists(logDirectory() / file.name), file.keptOnNextDay) << file.name;
    }
    EXPECT_TRUE(fs::exists(fileOf(kShootDay)));
}

TEST_F(DailyLogFileTest, MakesItsDirectoryOpenToItsOwnerAlone) {
    start();
    add("Started");
    // The mask leaves out the set-id and sticky bits, so the comparison covers the read, write and
    // search rights of owner, group and others. The parent is checked as well because it was
    // created on the same occasion.
    EXPECT_EQ(fs::status(logDirectory()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(logDirectory().parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);
}

// A log directory the file cannot be written in, and what the operator is told.
struct UnwritableCase {
    const char* name;
    // Prepares the test's directory; returns the log directory to use and the path named.
    std::function<std::pair<fs::path, fs::path>(const fs::path& test)> prepare;
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const UnwritableCase& row, std::ostream* out) {
    *out << row.name;
}

class DailyLogFileFailure : public DailyLogFileTest,
                            public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(DailyLogFileFailure, IsSaidOnceAndTheConsoleGoesOn) {
    const auto [directory, named] = GetParam().prepare(directory_.path());
    start(directory);
    add("Connected to Tarlo Api Server 1", 0);
    reporter_.showStatus("Tarlo Status 1\n");
    // Said after the log has told everybody of the line being added.
    EXPECT_THAT(shown_.statuses, ElementsAre("Tarlo Status 1\n"));
    scheduler_.advance(std::chrono::milliseconds(0));
    const std::string said =
        "Log file could not be written: " + named.string() + ": " + GetParam().reason;
    // The report goes through the reporter and so becomes a log entry itself. The file has already
    // given up by then, so this entry cannot set off another failure.
    EXPECT_EQ(log_.entries().back().text, said);
    for (int poll = 0; poll < 3; ++poll) {
        reporter_.showStatus("Tarlo Status 2\n");
        scheduler_.advance(std::chrono::milliseconds(500));
    }
    // A new day would normally mean a new file. After a failure none is tried, so no second report
    // appears among the statuses.
    now_ = LocalTime(kNextDay, 9, 0, 0);
    reporter_.showStatus("Next day");
    scheduler_.advance(std::chrono::milliseconds(500));
    EXPECT_THAT(shown_.statuses, ElementsAre("Tarlo Status 1\n", said, "Tarlo Status 2\n",
                                             "Tarlo Status 2\n", "Tarlo Status 2\n", "Next day"));
    EXPECT_TRUE(file_->failed());
    // Nothing stays queued, so a failed file leaves no retry behind.
    EXPECT_EQ(scheduler_.pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Directories, DailyLogFileFailure,
    ::testing::Values(
        UnwritableCase{"UnderAFile",
                       [](const fs::path& test) {
                           // Puts a regular file where a parent directory is needed, so the
                           // failure comes before any day's file is reached.
                           std::ofstream(test / "state") << "a file, not a directory\n";
                           return std::pair{test / "state" / "orvanta", test / "state" / "orvanta"};
                       },
                       "Not a directory"},
        UnwritableCase{"DayFileIsADirectory",
                       [](const fs::path& test) {
                           // The name matches the file to be opened because the fixture's clock
                           // starts on kShootDay.
                           const fs::path file = test / "orvanta" / LogFileName(kShootDay);
                           fs::create_directories(file);
                           return std::pair{test / "orvanta", file};
                       },
                       "not a regular file (a directory)"},
        // Opening a FIFO nobody reads would wait for ever, before the window is shown.
        UnwritableCase{"DayFileIsAFifo",
                       [](const fs::path& test) {
                           fs::create_directories(test / "orvanta");
                           const fs::path file = test / "orvanta" / LogFileName(kShootDay);
                           ::mkfifo(file.c_str(), 0600);
                           return std::pair{test / "orvanta", file};
                       },
                       "not a regular file (a FIFO)"},
        UnwritableCase{"DayFileIsALinkToADevice",
                       [](const fs::path& test) {
                           fs::create_directories(test / "orvanta");
                           const fs::path file = test / "orvanta" / LogFileName(kShootDay);
                           // /dev/full can be opened but fails every write for lack of space. The
                           // expected reason names the link instead, which shows that it is turned
                           // down before anything is written through it.
                           fs::create_symlink("/dev/full", file);
                           return std::pair{test / "orvanta", file};
                       },
                       "not a regular file (a symbolic link)"}),
    [](const ::testing::TestParamInfo<UnwritableCase>& row) {
        // The name becomes part of the test's name, so it must be unique in the suite and made of
        // letters and digits.
        return std::string(row.param.name);
    });

// What stands at the next day's path when midnight comes.
struct NextDayCase {
    const char* name;
    std::function<void(const fs::path& nextDay, const fs::path& elsewhere)> make;
    const char* reason;
};

void PrintTo(const NextDayCase& row, std::ostream* out) {
    *out << row.name;
}

class DailyLogFileAtMidnight : public DailyLogFileTest,
                               public ::testing::WithParamInterface<NextDayCase> {};

// At midnight the console is running its poll: a FIFO as the next day's file must not stop it,
// and a link there must not carry the log into the file it names.
TEST_P(DailyLogFileAtMidnight, NextDaysFileThatIsNoRegularFileEndsTheFileWithoutWaiting) {
    const fs::path elsewhere = directory_.write("elsewhere.txt", "kept\n");
    now_ = LocalTime(kShootDay, 23, 59, 58);
    start();
    add("Before midnight");
    // Made while the shoot day's file is in use and before the clock passes midnight, so it is
    // first met at the change of day.
    GetParam().make(fileOf(kNextDay), elsewhere);
    now_ = LocalTime(kNextDay, 0, 0, 1);

    add("After midnight");
    scheduler_.advance(std::chrono::milliseconds(0));

    EXPECT_EQ(log_.entries().back().text, "Log file could not be written: " +
                                              fileOf(kNextDay).string() + ": " + GetParam().reason);
    EXPECT_TRUE(file_->failed());
    // "After midnight" is not put into the old file either: once the new file is refused, the line
    // remains in the log alone.
    EXPECT_THAT(LinesOf(fileOf(kShootDay)), ElementsAre("23:59:58  Before midnight"));
    EXPECT_EQ(test_support::ReadWholeFile(elsewhere), "kept\n");
}

INSTANTIATE_TEST_SUITE_P(
    NextDayFiles, DailyLogFileAtMidnight,
    ::testing::Values(NextDayCase{"Fifo",
                                  [](const fs::path& file, const fs::path&) {
                                      ::mkfifo(file.c_str(), 0600);
                                  },
                                  "not a regular file (a FIFO)"},
                      NextDayCase{"LinkToAFile",
                                  [](const fs::path& file, const fs::path& elsewhere) {
                                      fs::create_symlink(elsewhere, file);
                                  },
                                  "not a regular file (a symbolic link)"}),
    [](const ::testing::TestParamInfo<NextDayCase>& row) { return std::string(row.param.name); });

// Files may grow to a size and no further while the object lives, as on a full disk: a write
// beyond is cut short there, and the next one fails (File too large, with SIGXFSZ ignored).
class FileSizeLimit {
public:
    // The limit holds for the whole process, so keep the object's scope down to the write under
    // test.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process. It is ignored before the limit is lowered, so that
        // a write beyond it returns an error instead.
        savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Lowers the soft limit and leaves the hard one, since a process without privileges could
        // not raise a hard limit again in the destructor.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedSignal_);
    }
    // A copy would restore the saved limit and signal handler a second time, possibly while
    // another object still relies on its own.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*savedSignal_)(int) = SIG_DFL;
};

TEST_F(DailyLogFileTest, ALineTheDiskCutsShortIsTakenBackAndEndsTheFile) {
    start();
    add("Connected to Tarlo Api Server 1", 0);
    // Reading the size while the file is still open works because a line is on disk as soon as it
    // has been added.
    const auto whole = static_cast<rlim_t>(fs::file_size(fileOf(kShootDay)));
    {
        // The first line takes 50 bytes, so the limit is 62. The next needs 26 and would be cut
        // after "14:02:07  Un"; the file must come back to exactly 50 bytes.
        const FileSizeLimit full(whole + 12);
        add("Stopped", 0);
    }
    // The limit is lifted by now and this line would fit, yet it must not be written, because the
    // earlier failure ended the file for good.
    add("Stopped again", 0);
    scheduler_.advance(std::chrono::milliseconds(0));

    EXPECT_EQ(test_support::ReadWholeFile(fileOf(kShootDay)),
              "14:02:07  Unit 1  Connected to Tarlo Api Server 1\n");
    EXPECT_EQ(log_.entries().back().text,
              "Log file could not be written: " + fileOf(kShootDay).string() + ": File too large");
    EXPECT_TRUE(file_->failed());
}

TEST(LogFileDirectory, FollowsTheStateHomeOrTheHomeDirectory) {
    const struct {
        const char* stateHome;
        const char* home;
        std::optional<fs::path> directory;
    } cases[] = {
        {"/srv/state", "/home/operator", fs::path("/srv/state/orvanta")},
        {nullptr, "/home/operator", fs::path("/home/operator/.local/state/orvanta")},
        {"", "/home/operator", fs::path("/home/operator/.local/state/orvanta")},
        {"state", "/home/operator", fs::path("/home/operator/.local/state/orvanta")},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
    };
    // A state home counts when it is an absolute path; unset, empty or relative, it gives way to
    // .local/state under the home directory. With no home either, or an empty one, there is no
    // directory at all.
    for (const auto& c : cases) {
        EXPECT_EQ(LogFileDirectory(c.stateHome, c.home), c.directory)
            << (c.stateHome ? c.stateHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

TEST(LogFileName, NamesTheDayAndReadsBack) {
    EXPECT_EQ(LogFileName(kShootDay), "orvanta-2026-12-16.log");
    EXPECT_EQ(LogFileName(year(2027) / std::chrono::January / day(2)), "orvanta-2027-01-02.log");
    EXPECT_EQ(LogFileDay("orvanta-2026-12-16.log"), kShootDay);
    // Each name misses the pattern in one way: the extension, a month of 13, the separators, a
    // sign in place of a digit, a capital letter, or a day without its leading zero.
    for (const char* other :
         {"orvanta-2026-12-16.txt", "orvanta-2026-13-01.log", "orvanta-2026_12_16.log",
          "orvanta-+026-12-16.log", "Orvanta-2026-12-16.log", "orvanta-2026-12-1.log"}) {
        EXPECT_EQ(LogFileDay(other), std::nullopt) << other;
    }
}

}  // namespace
}  // namespace orvanta

/*
 * Checks how a settings file is opened, read within limits and trimmed, all at the level of raw
 * bytes. OpenSettingsFile yields a handle or an error number, and its descriptor goes to
 * ReadSettingsFileBytes together with a budget that the read draws down. The end value returned
 * with the bytes says why reading stopped. One budget can serve several files, so the order of
 * reads decides which file runs short.
 */
#include "settings/settings_file_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/settings/settings_test_files.h"

namespace orvanta {
namespace {

using test_support::TempDirectory;

class SettingsFileBytesTest : public ::testing::Test {
protected:
    // The budget comes in by reference, so calls made with the same one share its total. The bytes
    // are read before the local handle goes out of scope.
    SettingsFileBytes readFile(const std::string& bytes, SettingsReadBudget& budget) {
        const OpenedSettingsFile opened =
            OpenSettingsFile(directory_.write("file.ini", bytes).string());
        EXPECT_TRUE(opened.file.isOpen());
        return ReadSettingsFileBytes(opened.file.descriptor(), budget);
    }

    TempDirectory directory_;
};

TEST_F(SettingsFileBytesTest, FileIsReadUpToItsLimit) {
    struct Case {
        const char* what;
        std::size_t size;
        std::size_t kept;
        SettingsFileEnd end;
    };
    // A file of exactly 100 bytes is Whole and one of 101 is not, so reaching the limit is not
    // enough to call a file cut.
    const Case cases[] = {
        {"below the limit", 99, 99, SettingsFileEnd::Whole},
        {"exactly the limit", 100, 100, SettingsFileEnd::Whole},
        {"one byte over", 101, 100, SettingsFileEnd::FileLimit},
        {"far over", 300000, 100, SettingsFileEnd::FileLimit},
    };
    for (const Case& c : cases) {
        SettingsReadBudget budget({.perFile = 100, .total = 1000});
        const SettingsFileBytes read = readFile(std::string(c.size, 'x'), budget);
        EXPECT_EQ(read.bytes.size(), c.kept) << c.what;
        EXPECT_EQ(read.end, c.end) << c.what;
        // The allowance is the smaller of the per-file limit and what is left of the total: at
        // least 900 remain here, so it stays at 100.
        EXPECT_EQ(budget.allowance(), 100u) << c.what;
    }
}

TEST_F(SettingsFileBytesTest, FilesShareTheTotal) {
    SettingsReadBudget budget({.perFile = 100, .total = 250});
    EXPECT_EQ(readFile(std::string(100, 'a'), budget).end, SettingsFileEnd::Whole);
    EXPECT_EQ(readFile(std::string(100, 'b'), budget).end, SettingsFileEnd::Whole);
    EXPECT_EQ(budget.allowance(), 50u);

    // Two files of 100 leave 50 of the 250, so the total stops this one before the per-file limit
    // can.
    const SettingsFileBytes third = readFile(std::string(100, 'c'), budget);
    EXPECT_EQ(third.bytes, std::string(50, 'c'));
    EXPECT_EQ(third.end, SettingsFileEnd::TotalLimit);
    EXPECT_EQ(budget.allowance(), 0u);

    EXPECT_EQ(readFile("", budget).end, SettingsFileEnd::Whole) << "an empty file still fits";
    EXPECT_EQ(readFile("d", budget).end, SettingsFileEnd::TotalLimit);
}

// A pipe with a writer that sends nothing stands in for a file that has no bytes ready
// (/proc/kmsg with an empty kernel log): a blocking read would wait for ever.
TEST(SettingsFileBytes, ReadThatWouldWaitEndsTheFile) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    const FileHandle reading(ends[0]);
    // Must stay open during the read: with no writer left, an empty pipe reports its end instead
    // of having no bytes ready.
    const FileHandle writing(ends[1]);
    ASSERT_EQ(::write(writing.descriptor(), "*a:1\n*b:", 8), 8);
    SettingsReadBudget budget({});

    const SettingsFileBytes read = ReadSettingsFileBytes(reading.descriptor(), budget);

    EXPECT_EQ(read.bytes, "*a:1\n*b:");
    EXPECT_EQ(read.end, SettingsFileEnd::WouldBlock);
}

TEST(SettingsFileBytes, ReadErrorIsReportedWithItsNumber) {
    const TempDirectory directory;
    // Reading from a descriptor opened for writing alone fails with EBADF, which gives a read
    // error without a broken disk.
    const FileHandle writeOnly(
        ::open(directory.write("file.ini", "*a:1\n").c_str(), O_WRONLY | O_CLOEXEC));
    SettingsReadBudget budget({});

    const SettingsFileBytes read = ReadSettingsFileBytes(writeOnly.descriptor(), budget);

    EXPECT_EQ(read.end, SettingsFileEnd::ReadError);
    EXPECT_EQ(read.errorNumber, EBADF);
}

TEST(SettingsFileBytes, OnlyPlainFilesOpen) {
    const TempDirectory directory;
    const std::string pipe = (directory.path() / "pipe").string();
    // Nobody writes to this FIFO, so an opener that waited for a writer would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int errorNumber;
    };
    const Case cases[] = {
        {directory.write("plain.ini", "").string(), 0},
        {directory.path().string(), EISDIR},
        {"/dev/zero", EINVAL},
        {pipe, EINVAL},
        {(directory.path() / "missing.ini").string(), ENOENT},
        {"", ENOENT},
    };
    for (const Case& c : cases) {
        const OpenedSettingsFile opened = OpenSettingsFile(c.path);
        EXPECT_EQ(opened.errorNumber, c.errorNumber) << c.path;
        EXPECT_EQ(opened.file.isOpen(), c.errorNumber == 0) << c.path;
    }
}

TEST(SettingsFileBytes, UnfinishedLineIsDropped) {
    struct Case {
        std::string bytes;
        std::string kept;
    };
    // The text is kept up to its last line end, which may be a line feed or a return; with no line
    // end at all nothing is left.
    const Case cases[] = {
        {"*a:1\n*b:2", "*a:1\n"},
        {"*a:1\r\n*b", "*a:1\r\n"},
        {"*a:1\r", "*a:1\r"},
        {"*a:1", ""},
        {"", ""},
    };
    // Taken by value because DropUnfinishedLine shortens the string in place and the table is
    // const.
    for (Case c : cases) {
        const std::string original = c.bytes;
        DropUnfinishedLine(c.bytes);
        EXPECT_EQ(c.bytes, c.kept) << original;
    }
}

}  // namespace
}  // namespace orvanta

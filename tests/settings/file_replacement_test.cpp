#include "settings/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/settings/settings_test_files.h"

namespace orvanta {
namespace {

using test_support::FailingFileCalls;
using test_support::ReadWholeFile;
using test_support::TempDirectory;

std::vector<std::string> FileNames(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplaceFile, NewContentsTakeThePlaceOfTheOldWithTheirPermissions) {
    const TempDirectory directory;
    const std::filesystem::path file = directory.write("rigs.ini", "old\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    EXPECT_EQ(ReplaceFile(file.string(), "new\r\n", SystemFileCalls()), 0);

    EXPECT_EQ(ReadWholeFile(file), "new\r\n");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(FileNames(directory.path()), std::vector<std::string>{"rigs.ini"});
}

TEST(ReplaceFile, MissingFileIsCreated) {
    const TempDirectory directory;
    const std::filesystem::path file = directory.path() / "rigs.ini";

    EXPECT_EQ(ReplaceFile(file.string(), "*a:1\n", SystemFileCalls()), 0);

    EXPECT_EQ(ReadWholeFile(file), "*a:1\n");
}

TEST(ReplaceFile, LinkKeepsPointingAtTheReplacedFile) {
    const TempDirectory directory;
    const std::filesystem::path shared = directory.write("shared/rigs.ini", "old\n");
    const std::filesystem::path link = directory.path() / "rigs.ini";
    std::filesystem::create_symlink(shared, link);

    EXPECT_EQ(ReplaceFile(link.string(), "new\n", SystemFileCalls()), 0);

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(shared), "new\n");
}

TEST(ReplaceFile, FailingStepLeavesTheOldFileWholeAndNoTemporaryFile) {
    struct Case {
        const char* what;
        FailingFileCalls::Step step;
        int errorNumber;
    };
    const Case cases[] = {
        {"disk full in the middle of the write", FailingFileCalls::Step::Write, ENOSPC},
        {"sync fails", FailingFileCalls::Step::Fsync, EIO},
        {"rename fails", FailingFileCalls::Step::Rename, EXDEV},
    };
    for (const Case& c : cases) {
        const TempDirectory directory;
        const std::filesystem::path file = directory.write("rigs.ini", "old contents\n");
        FailingFileCalls calls(c.step, c.errorNumber);

        EXPECT_EQ(ReplaceFile(file.string(), std::string(10000, 'n'), calls), c.errorNumber)
            << c.what;

        EXPECT_EQ(ReadWholeFile(file), "old contents\n") << c.what;
        EXPECT_EQ(FileNames(directory.path()), std::vector<std::string>{"rigs.ini"}) << c.what;
    }
}

TEST(ReplaceFile, DirectoryThatDoesNotExistIsReported) {
    const TempDirectory directory;
    EXPECT_EQ(ReplaceFile((directory.path() / "none/rigs.ini").string(), "x", SystemFileCalls()),
              ENOENT);
}

}  // namespace
}  // namespace orvanta

#include "settings/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/settings/settings_test_files.h"

namespace orvanta {
namespace {

using testing::TempDirectory;

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> FileNames(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Fails one step with an error number; a failing write first writes half of what it is given,
// as a full disk does.
class FailingCalls : public FileCalls {
public:
    enum class Step { Write, Fsync, Rename };
    FailingCalls(Step step, int errorNumber) : step_(step), errorNumber_(errorNumber) {}

    ssize_t write(int descriptor, const void* bytes, std::size_t count) override {
        if (step_ != Step::Write || count < 2) {
            return FileCalls::write(descriptor, bytes, count);
        }
        FileCalls::write(descriptor, bytes, count / 2);
        return fail();
    }
    int fsync(int descriptor) override {
        return step_ == Step::Fsync ? fail() : FileCalls::fsync(descriptor);
    }
    int rename(const char* from, const char* to) override {
        return step_ == Step::Rename ? fail() : FileCalls::rename(from, to);
    }

private:
    int fail() {
        errno = errorNumber_;
        return -1;
    }

    Step step_;
    int errorNumber_;
};

TEST(ReplaceFile, NewContentsTakeThePlaceOfTheOldWithTheirPermissions) {
    const TempDirectory directory;
    const std::filesystem::path file = directory.write("rigs.ini", "old\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    EXPECT_EQ(ReplaceFile(file.string(), "new\r\n", SystemFileCalls()), 0);

    EXPECT_EQ(ReadWhole(file), "new\r\n");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(FileNames(directory.path()), std::vector<std::string>{"rigs.ini"});
}

TEST(ReplaceFile, MissingFileIsCreated) {
    const TempDirectory directory;
    const std::filesystem::path file = directory.path() / "rigs.ini";

    EXPECT_EQ(ReplaceFile(file.string(), "*a:1\n", SystemFileCalls()), 0);

    EXPECT_EQ(ReadWhole(file), "*a:1\n");
}

TEST(ReplaceFile, LinkKeepsPointingAtTheReplacedFile) {
    const TempDirectory directory;
    const std::filesystem::path shared = directory.write("shared/rigs.ini", "old\n");
    const std::filesystem::path link = directory.path() / "rigs.ini";
    std::filesystem::create_symlink(shared, link);

    EXPECT_EQ(ReplaceFile(link.string(), "new\n", SystemFileCalls()), 0);

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWhole(shared), "new\n");
}

TEST(ReplaceFile, FailingStepLeavesTheOldFileWholeAndNoTemporaryFile) {
    struct Case {
        const char* what;
        FailingCalls::Step step;
        int errorNumber;
    };
    const Case cases[] = {
        {"disk full in the middle of the write", FailingCalls::Step::Write, ENOSPC},
        {"sync fails", FailingCalls::Step::Fsync, EIO},
        {"rename fails", FailingCalls::Step::Rename, EXDEV},
    };
    for (const Case& c : cases) {
        const TempDirectory directory;
        const std::filesystem::path file = directory.write("rigs.ini", "old contents\n");
        FailingCalls calls(c.step, c.errorNumber);

        EXPECT_EQ(ReplaceFile(file.string(), std::string(10000, 'n'), calls), c.errorNumber)
            << c.what;

        EXPECT_EQ(ReadWhole(file), "old contents\n") << c.what;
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

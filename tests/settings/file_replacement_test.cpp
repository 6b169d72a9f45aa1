/*
 * Checks how a file's contents are replaced by putting a new file in its place, and when that is
 * refused. ReplaceFile gives just an error number, 0 for success; tests that also compare the
 * explanation call ReplaceFileWithReason. Afterwards the tests look at the disk itself for
 * contents, mode, owner or links, and many list the directory, where a leftover temporary file
 * would show as an extra name. Cases that need a second user run only as root.
 */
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
using test_support::IsRoot;
using test_support::kNobodyGroup;
using test_support::kNobodyUser;

// An operator's account, as numbers: nothing needs to know them.
constexpr uid_t kOperatorUser = 1234;
constexpr gid_t kOperatorGroup = 4321;
using test_support::ReadWholeFile;
using test_support::SavingFiles;
using test_support::TempDirectory;

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. A failed stat
// gives 0, which equals none of the modes expected here.
mode_t ModeOf(const std::filesystem::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

std::vector<std::string> FileNames(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so only a sorted list can be compared with a
    // fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplaceFile, NewContentsTakeThePlaceOfTheOldWithTheirPermissions) {
    const TempDirectory directory;
    const std::filesystem::path file = directory.write("rigs.ini", "old\n");
    // chmod ignores the umask, so the old file has exactly mode 0640 wherever the test runs.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    EXPECT_EQ(ReplaceFile(file.string(), "new\r\n", SavingFiles()), 0);

    EXPECT_EQ(ReadWholeFile(file), "new\r\n");
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(FileNames(directory.path()), std::vector<std::string>{"rigs.ini"});
}

TEST(ReplaceFile, MissingFileIsCreated) {
    const TempDirectory directory;
    const std::filesystem::path file = directory.path() / "rigs.ini";

    EXPECT_EQ(ReplaceFile(file.string(), "*a:1\n", SavingFiles()), 0);

    EXPECT_EQ(ReadWholeFile(file), "*a:1\n");
}

TEST(ReplaceFile, LinkKeepsPointingAtTheReplacedFile) {
    const TempDirectory directory;
    const std::filesystem::path shared = directory.write("shared/rigs.ini", "old\n");
    const std::filesystem::path link = directory.path() / "rigs.ini";
    std::filesystem::create_symlink(shared, link);

    EXPECT_EQ(ReplaceFile(link.string(), "new\n", SavingFiles()), 0);

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Read by the target's own path: had a plain file taken the link's place, this would still
    // hold "old".
    EXPECT_EQ(ReadWholeFile(shared), "new\n");
}

// A disk that fills in the middle of the write: QSaveFile drops the half-written new file.
TEST(ReplaceFile, AFailingWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    const TempDirectory directory;
    const std::filesystem::path file = directory.write("rigs.ini", "old contents\n");
    FailingFileCalls diskFull(ENOSPC);

    EXPECT_EQ(ReplaceFile(file.string(), std::string(10000, 'n'), diskFull), ENOSPC);

    EXPECT_EQ(ReadWholeFile(file), "old contents\n");
    EXPECT_EQ(FileNames(directory.path()), std::vector<std::string>{"rigs.ini"});
}

// A plain file in its place would lose the link, and with it where the operator keeps the file.
TEST(ReplaceFile, LinkLeadingToNoFileIsRefusedAndKept) {
    struct Case {
        const char* what;
        const char* named;
        int errorNumber;
        const char* reason;
    };
    // A relative target is resolved from the directory that holds the link. So "rigs.ini" names
    // the link itself and following it ends in ELOOP, while the other two targets end in ENOENT,
    // whether the file or its directory is what is missing.
    const Case cases[] = {
        {"file missing", "shared.ini", ENOENT,
         "is a symbolic link to \"shared.ini\", which does not exist"},
        {"directory missing", "gone/shared.ini", ENOENT,
         "is a symbolic link to \"gone/shared.ini\", which does not exist"},
        {"link to itself", "rigs.ini", ELOOP,
         "is a symbolic link to \"rigs.ini\", which cannot be followed: Too many levels of "
         "symbolic links"},
    };
    for (const Case& c : cases) {
        // A new directory for each case, since create_symlink throws when the name is already
        // taken.
        const TempDirectory directory;
        const std::filesystem::path link = directory.path() / "rigs.ini";
        std::filesystem::create_symlink(c.named, link);

        const FileReplacement result = ReplaceFileWithReason(link.string(), "new\n", SavingFiles());

        EXPECT_EQ(result.errorNumber, c.errorNumber) << c.what;
        EXPECT_EQ(result.reason, c.reason) << c.what;
        // read_symlink returns the stored text without following it, so it works on a link that
        // leads nowhere.
        EXPECT_EQ(std::filesystem::read_symlink(link), c.named) << c.what;
        EXPECT_EQ(FileNames(directory.path()), std::vector<std::string>{"rigs.ini"}) << c.what;
    }
}

// Renaming needs only the directory's permission, so without a look at the file's own a file
// made read-only, or another user's file in a shared directory, would be replaced all the same.
TEST(ReplaceFile, FileThisUserMayNotWriteIsLeftAsItIs) {
    struct Case {
        const char* what;
        mode_t mode;
        bool savedByAnotherUser;
        const char* reason;
    };
    // The first case runs as whoever runs the tests. Mode bits normally do not stop root from
    // writing, so for root the refusal has to come from looking at the mode, not from a failed
    // open.
    const Case cases[] = {
        {"read-only for everybody", 0444, false, "is read-only (mode 0444)"},
        {"writable by its owner alone, saved by another user in a directory open to all", 0644,
         true, "is not writable by this user (mode 0644)"},
    };
    for (const Case& c : cases) {
        // Only root can switch to another user; continuing instead of skipping the test keeps the
        // other case running.
        if (c.savedByAnotherUser && !IsRoot()) {
            continue;
        }
        const TempDirectory directory;
        // Everybody may create and rename files here, so a refusal can only be due to the file
        // itself.
        ASSERT_EQ(::chmod(directory.path().c_str(), 0777), 0);
        const std::filesystem::path file = directory.write("rigs.ini", "old\n");
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        // Joins number and reason into one string, the form in which RunAsUser hands the result
        // back; on Linux the first case gives "13 is read-only (mode 0444)".
        const auto replace = [&file] {
            const FileReplacement result =
                ReplaceFileWithReason(file.string(), "new\n", SavingFiles());
            return std::to_string(result.errorNumber) + " " + result.reason;
        };

        const std::string result = c.savedByAnotherUser
                                       ? test_support::RunAsUser(kNobodyUser, kNobodyGroup, replace)
                                       : replace();

        EXPECT_EQ(result, std::to_string(EACCES) + " " + c.reason) << c.what;
        EXPECT_EQ(ReadWholeFile(file), "old\n") << c.what;
        EXPECT_EQ(ModeOf(file), c.mode) << c.what;
        EXPECT_EQ(FileNames(directory.path()), std::vector<std::string>{"rigs.ini"}) << c.what;
    }
}

// A rename would put a plain file in the place of a FIFO or a device, even of /dev/null.
TEST(ReplaceFile, FifoIsRefusedAndKept) {
    const TempDirectory directory;
    const std::filesystem::path fifo = directory.path() / "log.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const FileReplacement result = ReplaceFileWithReason(fifo.string(), "new\n", SavingFiles());

    EXPECT_EQ(result.errorNumber, EINVAL);
    EXPECT_EQ(result.reason, "is a FIFO, not a plain file");
    // Asks for the type without opening the file, as opening a FIFO with no other end would block.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

// Saved by root, the operator's file stays the operator's.
TEST(ReplaceFile, FileOfAnotherUserKeepsItsOwnerGroupAndMode) {
    if (!IsRoot()) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const TempDirectory directory;
    const std::filesystem::path file = directory.write("rigs.ini", "old\n");
    ASSERT_EQ(::chown(file.c_str(), kOperatorUser, kOperatorGroup), 0);
    // The mode is set after the owner because chown may clear the setuid and setgid bits.
    ASSERT_EQ(::chmod(file.c_str(), 02640), 0);

    EXPECT_EQ(ReplaceFile(file.string(), "new\n", SavingFiles()), 0);

    EXPECT_EQ(ReadWholeFile(file), "new\n");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kOperatorUser);
    EXPECT_EQ(status.st_gid, kOperatorGroup);
    // The mask has to be 07777: with 0777 the setgid bit would drop out and 02640 would read as
    // 0640.
    EXPECT_EQ(status.st_mode & 07777, 02640u);
}

// A user the system does not let give files away would make the file its own.
TEST(ReplaceFile, FileWhoseOwnerOrGroupCannotBeKeptIsLeftAsItIs) {
    if (!IsRoot()) {
        GTEST_SKIP() << "only root can give files to other users";
    }
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        const char* reason;
    };
    // Each case differs from the saving user, uid 65534, in one respect: the first in the owner
    // alone, the second in the group alone. The leading 1 in the reasons is the error number,
    // EPERM, put there by the lambda below.
    const Case cases[] = {
        {"another user's", kOperatorUser, kNobodyGroup,
         "1 belongs to uid 1234; saving it as uid 65534 would change its owner"},
        {"own file in another group", kNobodyUser, kOperatorGroup,
         "1 is in group gid 4321; saving it as uid 65534 would change its group"},
    };
    for (const Case& c : cases) {
        const TempDirectory directory;
        // Directory and file are both writable by everybody, so the permission check cannot refuse
        // first and hide the ownership check.
        ASSERT_EQ(::chmod(directory.path().c_str(), 0777), 0);
        const std::filesystem::path file = directory.write("rigs.ini", "old\n");
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);

        const std::string result = test_support::RunAsUser(kNobodyUser, kNobodyGroup, [&file] {
            const FileReplacement replacement =
                ReplaceFileWithReason(file.string(), "new\n", SavingFiles());
            return std::to_string(replacement.errorNumber) + " " + replacement.reason;
        });

        EXPECT_EQ(result, c.reason) << c.what;
        EXPECT_EQ(ReadWholeFile(file), "old\n") << c.what;
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, c.owner) << c.what;
        EXPECT_EQ(FileNames(directory.path()), std::vector<std::string>{"rigs.ini"}) << c.what;
    }
}

// The rename would leave the other name with the old contents and this one with a file of its
// own; rewriting the shared file in place could be cut by a crash.
TEST(ReplaceFile, FileOfSeveralHardLinksIsRefusedAndStaysShared) {
    const TempDirectory directory;
    const std::filesystem::path file = directory.write("rigs.ini", "old\n");
    const std::filesystem::path other = directory.path() / "studio.ini";
    std::filesystem::create_hard_link(file, other);

    const FileReplacement result = ReplaceFileWithReason(file.string(), "new\n", SavingFiles());

    EXPECT_EQ(result.errorNumber, EMLINK);
    EXPECT_EQ(result.reason, "has 2 hard links, which a new file in its place would split");
    // Holds only while both names lead to the same file on disk; equal contents in two files would
    // not do.
    EXPECT_TRUE(std::filesystem::equivalent(file, other));
    EXPECT_EQ(ReadWholeFile(file), "old\n");
    EXPECT_EQ(FileNames(directory.path()), (std::vector<std::string>{"rigs.ini", "studio.ini"}));
}

// A missing file is created, but its missing parent directory is not: the call fails and gives
// ENOENT.
TEST(ReplaceFile, DirectoryThatDoesNotExistIsReported) {
    const TempDirectory directory;
    EXPECT_EQ(ReplaceFile((directory.path() / "none/rigs.ini").string(), "x", SavingFiles()),
              ENOENT);
}

}  // namespace
}  // namespace orvanta

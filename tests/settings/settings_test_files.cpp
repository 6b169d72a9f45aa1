#include "tests/settings/settings_test_files.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include "platform/qt_save_file.h"
#include "settings/settings_reader.h"

namespace orvanta::test_support {

TempDirectory::TempDirectory() {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // create_directory returns false for a directory that already exists, so a clash draws another
    // number instead of sharing it. Other failures throw and end the loop.
    do {
        path_ = base / ("orvanta-settings-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
}

TempDirectory::~TempDirectory() {
    // With an error code a failed removal is dropped; an exception leaving a destructor would end
    // the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDirectory::write(const std::filesystem::path& relativePath,
                                           std::string_view bytes) const {
    std::filesystem::path file = path_ / relativePath;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::ssize(bytes));
    return file;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

FileCalls& SavingFiles() {
    static QtSaveFileCalls files;
    return files;
}

FileReplacement FailingFileCalls::writeWhole(const std::string& path, std::string_view bytes,
                                             const Prepare& prepare) {
    return SavingFiles().writeWhole(path, bytes, [&](int descriptor) {
        FileReplacement prepared = prepare(descriptor);
        if (!prepared.replaced()) {
            return prepared;
        }
        const ssize_t half = ::write(descriptor, bytes.data(), bytes.size() / 2);
        EXPECT_EQ(half, static_cast<ssize_t>(bytes.size() / 2));
        return FileReplacement{errorNumber_, std::system_category().message(errorNumber_)};
    });
}

std::string RunAsUser(uid_t user, gid_t group, const std::function<std::string()>& action) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return "no child process";
    }
    if (child == 0) {
        ::close(channel[0]);
        // The groups change before the user: after setuid the process would no longer have the
        // right to change them.
        const bool switched =
            ::setgroups(0, nullptr) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0;
        const std::string text = switched ? action() : "the user could not be changed";
        // A short write counts as a failure. Leaving through _exit skips the exit handlers and the
        // buffered output the child inherited from the test program.
        const bool written =
            ::write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[256];
    // Reading ends once no write end is open, so the parent had to close its own first. Waiting
    // for the child comes after, as a child with a long text would block on a full pipe.
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "the child failed";
}

bool IsRoot() {
    return ::geteuid() == 0;
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

int SettingsFileTest::load(std::string_view text, SettingsTable table, SettingsReadLimits limits) {
    directory_.write(kSettingsFileName, text);
    loaded_ = LoadSettings(reporter_, table, kSettingsFileName, limits);
    EXPECT_TRUE(loaded_.fileRead);
    return loaded_.problems.count();
}

int SettingsFileTest::tracesStartingWith(std::string_view prefix) const {
    return static_cast<int>(
        std::count_if(reporter_.traces.begin(), reporter_.traces.end(),
                      [prefix](const std::string& text) { return text.starts_with(prefix); }));
}

}  // namespace orvanta::test_support

#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "settings/file_replacement.h"
#include "settings/setting_row.h"
#include "settings/settings_file_bytes.h"
#include "settings/settings_problems.h"
#include "tests/support/recording_reporter.h"

namespace orvanta {

// A problem as the operator's log shows it, in test failures.
inline void PrintTo(const SettingsProblem& problem, std::ostream* out) {
    *out << SettingsProblemText(problem);
}

}  // namespace orvanta

namespace orvanta::test_support {

// A directory of its own under the system's temporary directory, removed with its contents
// when the object goes.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes the bytes as they are (no line-end translation) to a file below the directory,
    // making any folders on the way, and returns its full path.
    std::filesystem::path write(const std::filesystem::path& relativePath,
                                std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

// The whole contents of a file, byte for byte; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

// How the console writes whole files (QSaveFile), for the tests that write them.
FileCalls& SavingFiles();

// Writes as the console does, but fails with an error number once half of the bytes are in the
// new file, as a full disk does.
class FailingFileCalls : public FileCalls {
public:
    explicit FailingFileCalls(int errorNumber) : errorNumber_(errorNumber) {}

    FileReplacement writeWhole(const std::string& path, std::string_view bytes,
                               const Prepare& prepare) override;

private:
    int errorNumber_;
};

// The user and group "nobody", for what another user than the test's may do.
inline constexpr uid_t kNobodyUser = 65534;
inline constexpr gid_t kNobodyGroup = 65534;

// Runs `action` in a child process under another user and group and returns the text it
// returns; the test's own process keeps its user. Only root may change its user: the test
// must check IsRoot() first.
std::string RunAsUser(uid_t user, gid_t group, const std::function<std::string()>& action);
bool IsRoot();

// Include lines resolve against the working directory, so tests that read settings files move
// into their own directory and must always move back, also when an assertion fails.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& directory);
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// Reads settings files written into a fresh working directory.
class SettingsFileTest : public ::testing::Test {
protected:
    // Writes MultiTarloApi.ini with `text` and loads it through `table`, keeping the result in
    // `loaded_`. Returns the problem count.
    int load(std::string_view text, SettingsTable table, SettingsReadLimits limits = {});
    int tracesStartingWith(std::string_view prefix) const;

    TempDirectory directory_;
    ScopedWorkingDirectory workingDirectory_{directory_.path()};
    RecordingReporter reporter_;
    SettingsLoad loaded_;
};

}  // namespace orvanta::test_support

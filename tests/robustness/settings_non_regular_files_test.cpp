#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "settings/console_settings.h"
#include "settings/settings_file_walk.h"
#include "settings/settings_problems.h"
#include "tests/settings/settings_test_files.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;

class SettingsNamingSpecialFiles : public test_support::SettingsFileTest {
protected:
    static std::string couldNotOpen(const char* path, int errorNumber) {
        return FormatBounded("Could not open ini file %s, code %d\n", path, errorNumber);
    }
    std::vector<std::string> problemTexts() const {
        std::vector<std::string> texts;
        for (const SettingsProblem& problem : loaded_.problems.kept()) {
            texts.push_back(SettingsProblemText(problem));
        }
        return texts;
    }

    Settings settings_;
    const std::vector<SettingRow> table_ = MakeConsoleSettingsTable(settings_);
};

// A settings file or include that names a device or a FIFO is refused and named for what it
// is: reading /dev/zero would never end, and opening a FIFO nobody writes to would hang
// start-up.
TEST_F(SettingsNamingSpecialFiles, IncludedDeviceFifoAndDirectoryAreRefusedAndTheFileReadsOn) {
    ASSERT_EQ(::mkfifo("units.pipe", 0600), 0);
    ASSERT_EQ(::mkdir("units.d", 0700), 0);

    EXPECT_EQ(load("*include:/dev/zero\n*include:units.pipe\n*include:units.d\n"
                   "*TarloIP1:10.1.1.1\n",
                   table_),
              3);

    EXPECT_EQ(settings_.addresses[0], "10.1.1.1");
    EXPECT_THAT(
        reporter_.traces,
        ElementsAre("Reading resource: MultiTarloApi.ini\n", couldNotOpen("/dev/zero", EINVAL),
                    couldNotOpen("units.pipe", EINVAL), couldNotOpen("units.d", EISDIR)));
    EXPECT_THAT(
        problemTexts(),
        ElementsAre(
            "MultiTarloApi.ini, line 1: include file \"/dev/zero\" is a device, not a settings "
            "file",
            "MultiTarloApi.ini, line 2: include file \"units.pipe\" is a FIFO, not a settings file",
            "MultiTarloApi.ini, line 3: include file \"units.d\" is a directory, not a settings "
            "file"));
}

// Not read, like a missing file, but said for what it is rather than as missing.
TEST_F(SettingsNamingSpecialFiles, SettingsFileThatIsNoPlainFileLeavesTheDefaultsAndIsNamed) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* kind;
    };
    const Case cases[] = {
        {"FIFO", [] { ASSERT_EQ(::mkfifo(kSettingsFileName, 0600), 0); }, "a FIFO"},
        {"link to a device", [] { ASSERT_EQ(::symlink("/dev/null", kSettingsFileName), 0); },
         "a device"},
        {"directory", [] { ASSERT_EQ(::mkdir(kSettingsFileName, 0700), 0); }, "a directory"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(kSettingsFileName);
        c.make();
        reporter_.clear();

        loaded_ = LoadConsoleSettings(reporter_, settings_);

        EXPECT_FALSE(loaded_.fileRead) << c.what;
        EXPECT_EQ(settings_.addresses[0], kDefaultUnitAddress) << c.what;
        const std::string named = std::string("is ") + c.kind + ", not a settings file";
        EXPECT_THAT(reporter_.traces,
                    ElementsAre("Resource file MultiTarloApi.ini " + named + "\n"))
            << c.what;
        EXPECT_THAT(problemTexts(),
                    ElementsAre("MultiTarloApi.ini: " + named + " - the defaults are used"))
            << c.what;
    }
}

// /proc/self/pagemap is a plain file of size 0 that reads as 256 GiB: the file limit ends it.
TEST_F(SettingsNamingSpecialFiles, EndlessPlainFileStopsAtTheFileLimit) {
    EXPECT_EQ(load("*include:/proc/self/pagemap\n*TarloIP1:10.1.1.1\n", table_), 1);

    EXPECT_EQ(settings_.addresses[0], "10.1.1.1");
    EXPECT_THAT(reporter_.traces,
                ElementsAre("Reading resource: MultiTarloApi.ini\n",
                            "Reading resource: /proc/self/pagemap\n",
                            "Resource file /proc/self/pagemap is larger than 1048576 bytes - the "
                            "rest is not read\n"));
}

// /proc/kmsg is a plain file whose read waits for the next kernel message. Only root can open
// it; reading it takes the messages it returns.
TEST_F(SettingsNamingSpecialFiles, PlainFileThatWouldBlockEndsWithoutWaiting) {
    const int probe = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
        GTEST_SKIP() << "/proc/kmsg cannot be opened by this user";
    }
    ::close(probe);

    EXPECT_EQ(load("*include:/proc/kmsg\n*TarloIP1:10.1.1.1\n", table_), 1);

    EXPECT_EQ(settings_.addresses[0], "10.1.1.1");
    // Whatever the kernel log held is read first; only a log of more than 1 MiB ends at the
    // limit instead.
    EXPECT_EQ(tracesStartingWith("Resource file /proc/kmsg would block - the rest is not read\n") +
                  tracesStartingWith("Resource file /proc/kmsg is larger than "),
              1);
}

// 64 includes of one large file stop at the total limit: 16 files of 1 MiB, then nothing.
TEST_F(SettingsNamingSpecialFiles, ManyIncludesOfALargeFileStopAtTheTotal) {
    directory_.write("large.ini", std::string(std::size_t{2} << 20, '#'));
    std::string top;
    for (int include = 0; include < kMaxIncludeFiles; ++include) {
        top += "*include:large.ini\n";
    }

    EXPECT_EQ(load(top + "*TarloIP1:10.1.1.1\n", table_), 16);

    EXPECT_EQ(tracesStartingWith("Reading resource: large.ini\n"), 16);
    EXPECT_EQ(reporter_.traces.back(),
              "Resource file large.ini not read to its end: the settings files reached 16777216 "
              "bytes - the rest is not read\n");
    EXPECT_EQ(settings_.addresses[0], kDefaultUnitAddress);
}

}  // namespace
}  // namespace orvanta

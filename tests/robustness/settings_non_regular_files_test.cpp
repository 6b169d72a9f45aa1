#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "settings/console_settings.h"
#include "settings/settings_file_walk.h"
#include "tests/settings/settings_test_files.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;

class SettingsNamingSpecialFiles : public test_support::SettingsFileTest {
protected:
    static std::string couldNotOpen(const char* path) {
        return FormatBounded("Could not open ini file %s, code %d\n", path, EINVAL);
    }

    Settings settings_;
    const std::vector<SettingRow> table_ = MakeConsoleSettingsTable(settings_);
};

// A settings file or include that names a device or a pipe is refused like a missing file:
// reading /dev/zero would never end, and opening a pipe nobody writes to would hang start-up.
TEST_F(SettingsNamingSpecialFiles, IncludedDeviceAndPipeAreRefusedAndTheFileReadsOn) {
    ASSERT_EQ(::mkfifo("units.pipe", 0600), 0);

    EXPECT_EQ(load("*include:/dev/zero\n*include:units.pipe\n*TarloIP1:10.1.1.1\n", table_), 2);

    EXPECT_EQ(settings_.addresses[0], "10.1.1.1");
    EXPECT_THAT(reporter_.traces,
                ElementsAre("Reading resource: MultiTarloApi.ini\n", couldNotOpen("/dev/zero"),
                            couldNotOpen("units.pipe")));
}

TEST_F(SettingsNamingSpecialFiles, SettingsFileThatIsAPipeLeavesTheDefaults) {
    ASSERT_EQ(::mkfifo(kSettingsFileName, 0600), 0);

    EXPECT_FALSE(LoadConsoleSettings(reporter_, settings_).fileRead);

    EXPECT_EQ(settings_.addresses[0], kDefaultUnitAddress);
    EXPECT_THAT(reporter_.traces, ElementsAre("Resource file MultiTarloApi.ini could not be "
                                              "opened - does not exist?"));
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

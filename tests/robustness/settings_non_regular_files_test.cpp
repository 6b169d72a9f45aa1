#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "settings/console_settings.h"
#include "tests/settings/settings_test_files.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;

// A settings file or include that names a device or a pipe is refused like a missing file:
// reading /dev/zero would never end, and opening a pipe nobody writes to would hang start-up.
class SettingsNamingSpecialFiles : public testing::SettingsFileTest {
protected:
    static std::string couldNotOpen(const char* path) {
        return FormatBounded("Could not open ini file %s, code %d\n", path, EINVAL);
    }

    Settings settings_;
    const std::vector<SettingRow> table_ = MakeConsoleSettingsTable(settings_);
};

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

    EXPECT_EQ(LoadConsoleSettings(reporter_, settings_), -1);

    EXPECT_EQ(settings_.addresses[0], kDefaultUnitAddress);
    EXPECT_THAT(reporter_.traces, ElementsAre("Resource file MultiTarloApi.ini could not be "
                                              "opened - does not exist?"));
}

}  // namespace
}  // namespace orvanta

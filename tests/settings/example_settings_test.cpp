/*
 * Loads the example settings file into the console's settings table and checks what ends up in
 * Settings. Both tests go through loadExample, whose result counts the problems met: 1 while the
 * local file that the example asks for cannot be opened, 0 once a test has written it. A test that
 * wants the local file must therefore write it before loading.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "settings/console_settings.h"
#include "tests/settings/settings_test_files.h"

namespace orvanta {
namespace {

class ExampleSettingsFile : public test_support::SettingsFileTest {
protected:
    int loadExample() {
        std::ifstream example(ORVANTA_EXAMPLE_SETTINGS, std::ios::binary);
        std::ostringstream text;
        // A file that cannot be opened just leaves the text empty, so a wrong path shows only in
        // the tests' expectations.
        text << example.rdbuf();
        return load(text.str(), table_);
    }

    Settings settings_;
    // Made from settings_, which is declared first so that it is constructed first.
    const std::vector<SettingRow> table_ = MakeConsoleSettingsTable(settings_);
};

TEST_F(ExampleSettingsFile, EveryLineIsASettingOrAComment) {
    EXPECT_EQ(loadExample(), 1);

    EXPECT_EQ(
        reporter_.traces,
        (std::vector<std::string>{
            "Reading resource: MultiTarloApi.ini\n",
            FormatBounded("Could not open ini file MultiTarloApi-local.ini, code %d\n", ENOENT)}));
    EXPECT_EQ(settings_.addresses[0], "10.20.1.11");
    EXPECT_EQ(settings_.addresses[8], "10.20.3.11");
    EXPECT_EQ(settings_.addresses[9], "127.0.0.1");
    EXPECT_EQ(settings_.names[0], "crane-a.studio.lan");
    EXPECT_EQ(settings_.names[9], "localhost");
    EXPECT_EQ(settings_.ports[8], 53026);
    EXPECT_EQ(settings_.ports[0], 53025);
    EXPECT_TRUE(settings_.useName[4]);
    EXPECT_TRUE(settings_.local[9]);
    EXPECT_EQ(settings_.labels[0], "Crane A");
    EXPECT_EQ(settings_.labels[4], "");
    EXPECT_FALSE(settings_.inTake[3]);
    EXPECT_TRUE(settings_.inTake[0]);
    EXPECT_TRUE(OpensAtStartUp(settings_, 1));
    EXPECT_FALSE(OpensAtStartUp(settings_, 2));
    EXPECT_TRUE(settings_.autoReconnect);
    EXPECT_TRUE(settings_.logFile);
}

TEST_F(ExampleSettingsFile, LocalFileOverridesTheSharedLines) {
    // Keys count from 1 and the arrays from 0, so TarloIP1 lands in addresses[0].
    directory_.write("MultiTarloApi-local.ini", "*TarloIP1:10.20.9.99\n");

    EXPECT_EQ(loadExample(), 0);

    EXPECT_EQ(settings_.addresses[0], "10.20.9.99");
    EXPECT_EQ(settings_.addresses[1], "10.20.1.12");
}

}  // namespace
}  // namespace orvanta

#include "settings/settings_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "settings/console_settings.h"
#include "settings/dotted_address.h"
#include "settings/unit_settings_save.h"
#include "tests/settings/settings_test_files.h"

namespace orvanta {
namespace {

using namespace std::string_literals;
using test_support::FailingFileCalls;
using test_support::ReadWholeFile;
using test_support::SavingFiles;

class SettingsSave : public test_support::SettingsFileTest {
protected:
    // Saves the assignments into a settings file holding `text`, expecting success, and
    // returns the file's new text.
    std::string saveInto(const std::string& text, const std::vector<SettingAssignment>& values) {
        directory_.write(kSettingsFileName, text);
        const SettingsSaveResult result = SaveSettings(kSettingsFileName, values, SavingFiles());
        EXPECT_TRUE(result.saved()) << result.reason;
        return savedText();
    }

    std::string savedText() const { return ReadWholeFile(directory_.path() / kSettingsFileName); }

    // Reads the settings file with the console's table.
    SettingsLoad loadConsole() { return LoadConsoleSettings(reporter_, settings_); }

    Settings settings_;
};

TEST_F(SettingsSave, FileIsKeptAsTheOperatorWroteIt) {
    directory_.write("shared.ini", "*TarloIP2:10.20.1.12\n*TarloName2:shared-b\n");
    const std::string text =
        "# Studio rigs\r\n"
        "\r\n"
        "*TarloIP1:10.20.1.11   ; crane\r\n"
        "*Unknown:keep me\r\n"
        "*include:shared.ini\r\n"
        "*tarloname1|old-name\r\n"
        "#end\r\n";

    // TarloIP2 and TarloName2 are set in the included file alone, so their new lines go right
    // after the include, where they override it. TarloName1 keeps the spelling and the bar of its
    // old line. TarloPort1 and TarloLocal1 are set nowhere and go to the end, with the return and
    // line feed the file already uses.
    EXPECT_EQ(saveInto(text, {{"TarloIP1", "10.0.0.1"},
                              {"TarloName1", "rig-a"},
                              {"TarloIP2", "10.0.0.2"},
                              {"TarloName2", "rig-b"},
                              {"TarloPort1", "6001"},
                              {"TarloLocal1", "TRUE"}}),
              "# Studio rigs\r\n"
              "\r\n"
              "*TarloIP1:10.0.0.1   ; crane\r\n"
              "*Unknown:keep me\r\n"
              "*include:shared.ini\r\n"
              "*TarloIP2:10.0.0.2\r\n"
              "*TarloName2:rig-b\r\n"
              "*tarloname1|rig-a\r\n"
              "#end\r\n"
              "*TarloPort1:6001\r\n"
              "*TarloLocal1:TRUE\r\n");

    EXPECT_EQ(ReadWholeFile(directory_.path() / "shared.ini"),
              "*TarloIP2:10.20.1.12\n*TarloName2:shared-b\n")
        << "included files are never written";
    // Reading back shows that the new lines win over the included ones, which the text comparison
    // alone does not prove.
    loadConsole();
    EXPECT_EQ(settings_.addresses[0], "10.0.0.1");
    EXPECT_EQ(settings_.names[0], "rig-a");
    EXPECT_EQ(settings_.addresses[1], "10.0.0.2");
    EXPECT_EQ(settings_.names[1], "rig-b");
    EXPECT_EQ(settings_.ports[0], 6001);
    EXPECT_TRUE(settings_.local[0]);
}

TEST_F(SettingsSave, ValueIsChangedInPlaceKeepingTheRestOfItsLine) {
    const std::string remark = " ;" + std::string(230, 'r');
    struct Case {
        const char* what;
        std::string line;
        std::string value;
        std::string saved;
    };
    const Case cases[] = {
        {"colon", "*TarloName1:old", "new", "*TarloName1:new"},
        {"bar, blanks and a remark", "*TarloName1|  old  ;remark", "new",
         "*TarloName1|  new  ;remark"},
        {"quotes", "*TarloName1:\"old\" rest", "new", "*TarloName1:\"new\" rest"},
        {"separator without a value", "*TarloName1:", "new", "*TarloName1:new"},
        {"key alone", "*TarloName1", "new", "*TarloName1:new"},
        {"value separators only", "*TarloName1:?;", "new", "*TarloName1:?;new"},
        {"blank before a quote", "*TarloName1: \"old\"", "new", "*TarloName1:new\"old\""},
        {"emptied", "*TarloName1:old ;remark", "", "*TarloName1: ;remark"},
        {"bytes after a NUL kept", "*TarloName1:ab\0cd"s, "new", "*TarloName1:new\0cd"s},
        {"bytes after a NUL kept, value as it was", "*TarloName1:ab\0cd"s, "ab",
         "*TarloName1:ab\0cd"s},
        {"NUL right after the key", "*TarloName1\0:cd"s, "new", "*TarloName1:new\0:cd"s},
        {"too long with its remark: kept as a comment", "*TarloName1:old" + remark,
         std::string(20, 'n'),
         "#*TarloName1:old" + remark + "\n*TarloName1:" + std::string(20, 'n')},
        {"line already cut: kept as a comment", "*TarloName1:old" + remark + std::string(40, 'r'),
         "new", "#*TarloName1:old" + remark + std::string(40, 'r') + "\n*TarloName1:new"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saveInto("#a\n" + c.line + "\n#b\n", {{"TarloName1", c.value}}),
                  "#a\n" + c.saved + "\n#b\n")
            << c.what;
        EXPECT_EQ(loadConsole().problems.count(), 0) << c.what;
        EXPECT_EQ(settings_.names[0], c.value) << c.what;
    }
}

TEST_F(SettingsSave, KeyGoesWhereItIsLastSet) {
    directory_.write("inc.ini", "*TarloName1:from-include\n");
    // Sets the key two levels down, so a search that looked at directly included files alone would
    // miss it.
    directory_.write("outer.ini", "*include:inc.ini\n");
    struct Case {
        const char* what;
        std::string text;
        std::string saved;
    };
    // The new value must come after whatever set the key last, or that line would override it on
    // the next read. It also has to stand before a byte 255, since nothing behind that byte is
    // read. A last line without a line end gets one first, so the new line does not run into it.
    const Case cases[] = {
        {"the last of two lines", "*TarloName1:a\n*TarloName1:b\n",
         "*TarloName1:a\n*TarloName1:new\n"},
        {"after the include that overrides the file's own line",
         "*TarloName1:a\n*include:inc.ini\n*Other:x\n",
         "*TarloName1:a\n*include:inc.ini\n*TarloName1:new\n*Other:x\n"},
        {"the file's line that overrides the include", "*include:inc.ini\n*TarloName1:b\n",
         "*include:inc.ini\n*TarloName1:new\n"},
        {"after the include of an include", "*include:outer.ini\n#end\n",
         "*include:outer.ini\n*TarloName1:new\n#end\n"},
        {"include line without a line end", "*include:inc.ini",
         "*include:inc.ini\n*TarloName1:new\n"},
        {"missing: at the end", "*Other:x\n", "*Other:x\n*TarloName1:new\n"},
        {"missing, last line without a line end", "*Other:x", "*Other:x\n*TarloName1:new\n"},
        {"missing, lines ended by returns", "*Other:x\r", "*Other:x\r*TarloName1:new\r"},
        {"missing: before the byte 255 that ends the reading", "*Other:x\n\xff*TarloName1:y\n",
         "*Other:x\n*TarloName1:new\n\xff*TarloName1:y\n"},
        {"a file including itself", "*include:MultiTarloApi.ini\n",
         "*include:MultiTarloApi.ini\n*TarloName1:new\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saveInto(c.text, {{"TarloName1", "new"}}), c.saved) << c.what;
        loadConsole();
        EXPECT_EQ(settings_.names[0], "new") << c.what;
    }
}

TEST_F(SettingsSave, WithoutAFileANewOneIsMade) {
    const SettingsSaveResult result = SaveSettings(
        kSettingsFileName, {{{"TarloIP1", "10.0.0.1"}, {"TarloName1", ""}}}, SavingFiles());

    EXPECT_TRUE(result.saved());
    EXPECT_EQ(result.path, kSettingsFileName);
    EXPECT_EQ(savedText(),
              "# Unit settings saved by the Orvanta console.\n*TarloIP1:10.0.0.1\n*TarloName1:\n");
}

TEST_F(SettingsSave, ValueALineCannotHoldSavesNothing) {
    for (const std::string& value : {"a;b"s, "a|b"s, "a\"b"s, "a!b"s, "a?b"s, "a\nb"s, " lead"s,
                                     "trail\t"s, "No Entry here"s, "a\xff"s, "a\0b"s}) {
        directory_.write(kSettingsFileName, "*TarloName1:old\n");

        const SettingsSaveResult result =
            SaveSettings(kSettingsFileName, {{{"TarloName1", value}}}, SavingFiles());

        EXPECT_EQ(result.errorNumber, EINVAL) << value;
        EXPECT_EQ(result.reason, "TarloName1: \"" + value + "\" cannot stand in a settings line");
        EXPECT_EQ(savedText(), "*TarloName1:old\n") << value;
    }
}

TEST_F(SettingsSave, FileTheReaderWouldNotTakeWholeIsNotSaved) {
    const std::string large = "#" + std::string(std::size_t{1} << 20, 'x') + "\n";
    directory_.write(kSettingsFileName, large);

    const SettingsSaveResult tooLarge =
        SaveSettings(kSettingsFileName, {{{"TarloName1", "a"}}}, SavingFiles());

    EXPECT_EQ(tooLarge.errorNumber, EFBIG);
    EXPECT_EQ(tooLarge.reason, "File too large");
    EXPECT_EQ(savedText(), large);

    std::filesystem::create_directory("folder.ini");
    const SettingsSaveResult directory =
        SaveSettings("folder.ini", {{{"TarloName1", "a"}}}, SavingFiles());
    EXPECT_EQ(directory.errorNumber, EISDIR);
    EXPECT_EQ(directory.reason, "is a directory, not a settings file");

    ASSERT_EQ(::mkfifo("rigs.pipe", 0600), 0);
    const SettingsSaveResult fifo =
        SaveSettings("rigs.pipe", {{{"TarloName1", "a"}}}, SavingFiles());
    EXPECT_EQ(fifo.errorNumber, EINVAL);
    EXPECT_EQ(fifo.reason, "is a FIFO, not a settings file");
    EXPECT_EQ(std::filesystem::status("rigs.pipe").type(), std::filesystem::file_type::fifo);
}

TEST_F(SettingsSave, FailureInTheMiddleOfTheWriteLeavesTheFileWhole) {
    const std::string text = "# rigs\n*TarloName1:old\n";
    directory_.write(kSettingsFileName, text);
    FailingFileCalls diskFull(ENOSPC);

    const SettingsSaveResult result =
        SaveSettings(kSettingsFileName, {{{"TarloName1", "new"}}}, diskFull);

    EXPECT_FALSE(result.saved());
    EXPECT_EQ(result.path, kSettingsFileName);
    EXPECT_EQ(result.errorNumber, ENOSPC);
    EXPECT_EQ(result.reason, "No space left on device");
    EXPECT_EQ(savedText(), text);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST_F(SettingsSave, ReadOnlyFileIsNotSavedAndTheReasonSaysWhy) {
    const std::string text = "*TarloName1:old\n";
    const std::filesystem::path file = directory_.write(kSettingsFileName, text);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);

    const SettingsSaveResult result =
        SaveSettings(kSettingsFileName, {{{"TarloName1", "new"}}}, SavingFiles());

    EXPECT_EQ(result.errorNumber, EACCES);
    EXPECT_EQ(result.reason, "is read-only (mode 0444)");
    EXPECT_EQ(savedText(), text);
}

PerUnit<SavedUnit> DistinctUnits() {
    PerUnit<SavedUnit> units;
    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        units[unit] = {.address = 0x0A140100u + static_cast<std::uint32_t>(unit),
                       .hostName = "rig-" + std::to_string(unit + 1) + ".studio.lan",
                       .port = static_cast<std::uint16_t>(6000 + unit),
                       .local = unit % 3 == 0,
                       .useName = unit % 2 == 0,
                       .label = unit % 4 == 0 ? "" : "Crane " + std::to_string(unit + 1),
                       .inTake = unit % 3 != 1};
    }
    units[4].hostName = "";
    return units;
}

TEST_F(SettingsSave, UnitsReadBackAsSavedAndASecondSaveChangesNothing) {
    directory_.write("shared.ini", "*TarloIP3:10.9.9.3\n*TarloPort3:7000\n");
    directory_.write(
        kSettingsFileName,
        "# rigs\n*TarloIP1:10.20.1.11 ;crane\n*include:shared.ini\n*Other:x\n"
        "*OscPort:9000\n*OscStopPeers:10.0.0.6:9000\n*OscMotion:TRUE\n*HalfTakes:TRUE\n");
    const PerUnit<SavedUnit> units = DistinctUnits();

    ASSERT_TRUE(SaveUnitSettings(units, kSettingsFileName, SavingFiles()).saved());
    const std::string saved = savedText();

    EXPECT_EQ(loadConsole().problems.count(), 1) << "only *Other is not understood";
    EXPECT_EQ(settings_.oscPort, 9000);
    EXPECT_EQ(settings_.oscStopPeers, "10.0.0.6:9000");
    EXPECT_TRUE(settings_.oscMotion);
    EXPECT_TRUE(settings_.halfTakes);
    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        EXPECT_EQ(ParseDottedAddress(settings_.addresses[unit]), units[unit].address) << unit;
        EXPECT_EQ(settings_.names[unit], units[unit].hostName) << unit;
        EXPECT_EQ(settings_.ports[unit], units[unit].port) << unit;
        EXPECT_EQ(settings_.local[unit], units[unit].local) << unit;
        EXPECT_EQ(settings_.useName[unit], units[unit].useName) << unit;
        EXPECT_EQ(settings_.labels[unit], units[unit].label) << unit;
        EXPECT_EQ(settings_.inTake[unit], units[unit].inTake) << unit;
    }
    ASSERT_TRUE(SaveUnitSettings(units, kSettingsFileName, SavingFiles()).saved());
    EXPECT_EQ(savedText(), saved);
}

TEST_F(SettingsSave, PortZeroSavesNothing) {
    PerUnit<SavedUnit> units = DistinctUnits();
    units[2].port = 0;

    const SettingsSaveResult result = SaveUnitSettings(units, kSettingsFileName, SavingFiles());

    EXPECT_EQ(result.errorNumber, EINVAL);
    EXPECT_EQ(result.reason, "TarloPort3: 0 is not a port number from 1 to 65535");
    EXPECT_FALSE(std::filesystem::exists(kSettingsFileName));
}

}  // namespace
}  // namespace orvanta

/*
 * Checks how the console's settings file is turned into a Settings object, from the syntax of
 * single lines up to includes and size limits. A test passes the file's text to loadConsole, which
 * reads it through table_ into settings_ and returns the number of problems. The problems
 * themselves, with file and line, are then found in loaded_, and the traces in reporter_. A load
 * starts again from the defaults, so cases in a loop don't inherit values, while loaded_ describes
 * just the latest load. Keys count units from 1 and the arrays count from 0, so TarloPort3 is
 * ports[2].
 */
#include "settings/console_settings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/text_helpers.h"
#include "tests/settings/settings_test_files.h"

namespace orvanta {
namespace {

// Ties the general file fixture to the console's own table. Tests that need included files write
// them to directory_ before they load.
class ConsoleSettingsFile : public test_support::SettingsFileTest {
protected:
    // Returns how many problems the load counted, which can be more than loaded_.problems.kept()
    // holds.
    int loadConsole(std::string_view text) { return load(text, table_); }
    const std::string& address1() const { return settings_.addresses[0]; }
    const std::string& name1() const { return settings_.names[0]; }
    // Builds the expected trace from an errno value, so the tests name the cause, such as ENOENT,
    // instead of a bare number.
    static std::string couldNotOpen(const std::string& path, int errorNumber) {
        return FormatBounded("Could not open ini file %s, code %d\n", path.c_str(), errorNumber);
    }

    Settings settings_;
    // Must be declared after settings_, as the table is made from it and a load through the table
    // changes settings_. The table itself stays constant.
    const std::vector<SettingRow> table_ = MakeConsoleSettingsTable(settings_);
};

TEST_F(ConsoleSettingsFile, WithoutAFileEveryUnitIsThisMachine) {
    // Calls the console's own entry point rather than the fixture's load, as there is no text to
    // write. A missing main file leaves a trace but is not counted as a problem, unlike a missing
    // include.
    const SettingsLoad loaded = LoadConsoleSettings(reporter_, settings_);

    EXPECT_FALSE(loaded.fileRead);
    EXPECT_EQ(loaded.problems.count(), 0);

    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        EXPECT_EQ(settings_.addresses[unit], "127.0.0.1") << unit;
        EXPECT_EQ(settings_.names[unit], "localhost") << unit;
    }
    EXPECT_EQ(reporter_.traces, std::vector<std::string>{"Resource file MultiTarloApi.ini could "
                                                         "not be opened - does not exist?"});
}

TEST_F(ConsoleSettingsFile, TableHoldsTheConsoleKeysInOrder) {
    struct Group {
        const char* prefix;
        SettingType type;
    };
    // The order runs by key and then by unit: TarloIP1 to TarloIP10 come before TarloName1. Eight
    // keys for ten units give 80 rows, and the single keys below add 19, which makes 99.
    const Group perUnit[] = {
        {"TarloIP", SettingType::SettingString},    {"TarloName", SettingType::SettingString},
        {"TarloPort", SettingType::SettingInt},     {"TarloLocal", SettingType::SettingBool},
        {"TarloUseName", SettingType::SettingBool}, {"TarloConnect", SettingType::SettingBool},
        {"TarloLabel", SettingType::SettingString}, {"TarloInTake", SettingType::SettingBool}};
    std::vector<std::pair<std::string, SettingType>> expected;
    for (const Group& group : perUnit) {
        for (int unit = 1; unit <= 10; ++unit) {
            expected.emplace_back(group.prefix + std::to_string(unit), group.type);
        }
    }
    for (const char* key : {"ConnectAll", "AutoReconnect", "LogFile", "HalfTakes"}) {
        expected.emplace_back(key, SettingType::SettingBool);
    }
    expected.emplace_back("ShowFile", SettingType::SettingString);
    expected.emplace_back("OscPort", SettingType::SettingInt);
    for (const char* key : {"OscBind", "OscAllow", "OscStopPeers"}) {
        expected.emplace_back(key, SettingType::SettingString);
    }
    expected.emplace_back("OscMotion", SettingType::SettingBool);
    expected.emplace_back("OscTcp", SettingType::SettingBool);
    expected.emplace_back("Pad", SettingType::SettingBool);
    for (const char* key : {"PadDeadman", "PadStop", "PadAxis"}) {
        expected.emplace_back(key, SettingType::SettingString);
    }
    expected.emplace_back("PadDeadZone", SettingType::SettingInt);
    expected.emplace_back("FullScreen", SettingType::SettingBool);
    expected.emplace_back("Zoom", SettingType::SettingInt);
    expected.emplace_back("Theme", SettingType::SettingString);
    std::vector<std::pair<std::string, SettingType>> rows;
    for (const SettingRow& row : table_) {
        rows.emplace_back(row.name, row.type);
        // A console row marked as debug fails here, whatever its name and type.
        EXPECT_FALSE(row.debug) << row.name;
    }
    // Compares names, types and order in one go, so a key added to the table has to be added above
    // at the same place.
    EXPECT_EQ(rows, expected);
}

TEST_F(ConsoleSettingsFile, NewKeysReadLikeTheOthersAndAnOlderFileKeepsTheirDefaults) {
    EXPECT_EQ(loadConsole("*TarloIP1:10.0.0.21\n"), 0);
    // A freshly made Settings is the yardstick, so what a load gives for a key missing from the
    // file must agree with what the type itself starts with.
    const Settings defaults;
    EXPECT_EQ(settings_.ports, defaults.ports);
    EXPECT_EQ(settings_.ports[0], 53025);
    EXPECT_EQ(settings_.local, defaults.local);
    EXPECT_EQ(settings_.useName, defaults.useName);
    EXPECT_EQ(settings_.connectAtStart, defaults.connectAtStart);
    EXPECT_FALSE(settings_.connectAll);
    EXPECT_TRUE(settings_.autoReconnect);
    EXPECT_TRUE(settings_.logFile);
    EXPECT_FALSE(settings_.halfTakes);

    // Mixes spellings on purpose: a lower-case key, a bar as separator, true in three letter cases
    // and a comment after a semicolon must all read without a problem.
    EXPECT_EQ(
        loadConsole("*TarloPort3:6000\n*tarlolocal2|true\n*TarloUseName4:TRUE ;by name\n"
                    "*TarloConnect5:True\n*AutoReconnect:FALSE\n*LogFile:false\n*HalfTakes:TRUE\n"),
        0);
    EXPECT_EQ(settings_.ports[2], 6000);
    // The neighbour of the port just set keeps its default, which would catch a key number off by
    // one.
    EXPECT_EQ(settings_.ports[3], 53025);
    EXPECT_TRUE(settings_.local[1]);
    EXPECT_TRUE(settings_.useName[3]);
    EXPECT_FALSE(settings_.useName[2]);
    EXPECT_TRUE(settings_.connectAtStart[4]);
    EXPECT_FALSE(settings_.autoReconnect);
    EXPECT_FALSE(settings_.logFile);
    EXPECT_TRUE(settings_.halfTakes);
}

// A unit's name is any printable text of up to 24 characters, counted as the console shows them;
// anything else is a problem at its line and leaves the unit unnamed.
TEST_F(ConsoleSettingsFile, UnitNamesArePrintableAndAtMost24Characters) {
    struct Case {
        const char* name;
        std::string value;
        std::string label;
    };
    // Twelve letters of two bytes each, so 24 bytes. Doubled, they make 24 characters in 48 bytes,
    // which a limit counted in bytes would refuse.
    const std::string umlauts12 =
        "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc"
        "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\xa4\xc3\xb6\xc3\xbc";
    // The literals are split after the hex escapes because a following d or A would otherwise be
    // read as another hex digit. A lone byte 0xFC is no UTF-8 and passes as one Latin-1 letter,
    // whereas 0x85 is a control character both alone and as the UTF-8 pair C2 85.
    const Case cases[] = {
        {"plain name", "Crane A", "Crane A"},
        {"24 characters", std::string(24, 'x'), std::string(24, 'x')},
        {"24 UTF-8 characters in 48 bytes", umlauts12 + umlauts12, umlauts12 + umlauts12},
        {"Latin-1 letters",
         "Kran S\xfc"
         "d",
         "Kran S\xfc"
         "d"},
        {"25 characters", std::string(25, 'x'), ""},
        {"a control character",
         "Crane\x01"
         "A",
         ""},
        {"a Latin-1 control byte",
         "Crane\x85"
         "A",
         ""},
        {"a UTF-8 control character",
         "Crane\xc2\x85"
         "A",
         ""},
    };
    for (const Case& c : cases) {
        // An empty label in the table stands for a refused name.
        const bool refused = c.label.empty();
        // The line with the earlier name shows that a refused value empties the label instead of
        // leaving the last good one in place.
        EXPECT_EQ(loadConsole("*TarloLabel4:earlier\n*TarloLabel4:" + c.value + "\n"),
                  refused ? 1 : 0)
            << c.name;
        EXPECT_EQ(settings_.labels[3], c.label) << c.name;
        EXPECT_EQ(settings_.labels[2], "") << c.name;
    }
    EXPECT_EQ(loadConsole("\n*TarloLabel3:" + std::string(25, 'x') + "\n*TarloLabel5:a\tb\n"), 2);
    EXPECT_EQ(loaded_.problems.kept(),
              (std::vector<SettingsProblem>{
                  {"MultiTarloApi.ini", 2,
                   "TarloLabel3: \"" + std::string(25, 'x') +
                       "\" is longer than 24 characters - left empty"},
                  {"MultiTarloApi.ini", 3,
                   "TarloLabel5: \"a\tb\" holds a character that is not printable - left empty"},
              }));
}

TEST_F(ConsoleSettingsFile, EveryUnitIsInTheTakeUnlessTheFileTakesItOut) {
    EXPECT_EQ(loadConsole("*TarloInTake9:FALSE\n*TarloInTake2:true\n"), 0);
    // Starts from every unit being in, so the explicit true for unit 2 must change nothing and
    // only index 8, unit 9, differs.
    PerUnit<bool> expected = EveryUnit(true);
    expected[8] = false;
    EXPECT_EQ(settings_.inTake, expected);
}

TEST_F(ConsoleSettingsFile, UnitsOpenedAtStartUp) {
    loadConsole("*TarloConnect2:TRUE\n*TarloConnect10:TRUE\n");
    std::vector<int> opened;
    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        if (OpensAtStartUp(settings_, unit)) {
            opened.push_back(unit);
        }
    }
    // Keys 2 and 10 become indices 1 and 9, the last of which is also the end of the range.
    EXPECT_EQ(opened, (std::vector<int>{1, 9}));

    // ConnectAll wins over a unit's own FALSE, so unit 2 opens as well.
    loadConsole("*ConnectAll:TRUE\n*TarloConnect2:FALSE\n");
    for (int unit = 0; unit < protocol::kUnitCount; ++unit) {
        EXPECT_TRUE(OpensAtStartUp(settings_, unit)) << unit;
    }
}

TEST_F(ConsoleSettingsFile, PortOutsideOneTo65535IsAProblemAndGivesTheDefault) {
    struct Case {
        const char* value;
        std::int32_t port;
        bool problem;
    };
    // Covers both ends of the range and the first value beyond each. Text, an empty value and a
    // word that would do for a switch are refused too.
    const Case cases[] = {
        {"6000", 6000, false}, {"1", 1, false},        {"65535", 65535, false},
        {"0", 53025, true},    {"65536", 53025, true}, {"-5", 53025, true},
        {"abc", 53025, true},  {"", 53025, true},      {"true", 53025, true},
    };
    for (const Case& c : cases) {
        // The valid 7000 comes first, so a refused value is seen to fall back to the default 53025
        // and not to the earlier line.
        EXPECT_EQ(loadConsole(std::string("*TarloPort1:7000\n*TarloPort1:") + c.value + "\n"),
                  c.problem ? 1 : 0)
            << c.value;
        EXPECT_EQ(settings_.ports[0], c.port) << c.value;
    }
    // Belongs to the last case of the loop, "true", so reordering or extending the cases changes
    // this text.
    EXPECT_EQ(loaded_.problems.kept().at(0).description,
              "TarloPort1: \"true\" is not a port number from 1 to 65535 - 53025 used");
}

TEST_F(ConsoleSettingsFile, OscKeysReadWithTheirDefaultsAndAPortFromZeroTo65535) {
    EXPECT_EQ(loadConsole(""), 0);
    EXPECT_EQ(settings_.oscPort, 0);
    EXPECT_EQ(settings_.oscBind, "127.0.0.1");
    EXPECT_EQ(settings_.oscAllow, "127.0.0.1");
    EXPECT_EQ(settings_.oscStopPeers, "");
    EXPECT_FALSE(settings_.oscMotion);
    EXPECT_FALSE(settings_.oscTcp);

    EXPECT_EQ(
        loadConsole("*OscPort:9000\n*OscBind:0.0.0.0\n*OscAllow:127.0.0.1, 10.0.0.5\n"
                    "*OscStopPeers:10.0.0.6:9000, localhost:9001\n*OscMotion:TRUE\n*OscTcp:TRUE\n"),
        0);
    EXPECT_EQ(settings_.oscPort, 9000);
    EXPECT_EQ(settings_.oscBind, "0.0.0.0");
    EXPECT_EQ(settings_.oscAllow, "127.0.0.1, 10.0.0.5");
    EXPECT_EQ(settings_.oscStopPeers, "10.0.0.6:9000, localhost:9001");
    EXPECT_TRUE(settings_.oscMotion);
    EXPECT_TRUE(settings_.oscTcp);

    // Here 0 is a valid value and not a problem, unlike for a unit's port. The line with 9000
    // before it shows that the 0 was really read, since 0 is also the default.
    EXPECT_EQ(loadConsole("*OscPort:9000\n*OscPort:0\n"), 0) << "0 turns OSC off";
    EXPECT_EQ(settings_.oscPort, 0);
    // A port that is too large gives 0, which leaves OSC off rather than keeping the 9000 read
    // before.
    EXPECT_EQ(loadConsole("*OscPort:9000\n*OscPort:65536\n"), 1);
    EXPECT_EQ(settings_.oscPort, 0);
    EXPECT_EQ(loaded_.problems.kept().at(0).description,
              "OscPort: \"65536\" is not a port number from 0 to 65535 - 0 used");
}

TEST_F(ConsoleSettingsFile, PadKeysReadWithTheirDefaultsAndADeadZoneFromZeroTo90) {
    EXPECT_EQ(loadConsole(""), 0);
    EXPECT_TRUE(settings_.pad);
    EXPECT_EQ(settings_.padDeadman, "leftshoulder");
    EXPECT_EQ(settings_.padStop, "b");
    EXPECT_EQ(settings_.padAxis, "leftx");
    EXPECT_EQ(settings_.padDeadZone, 15);

    EXPECT_EQ(loadConsole("*Pad:FALSE\n*PadDeadman:rightshoulder\n*PadStop:a\n*PadAxis:righty\n"
                          "*PadDeadZone:90\n"),
              0);
    EXPECT_FALSE(settings_.pad);
    EXPECT_EQ(settings_.padDeadman, "rightshoulder");
    EXPECT_EQ(settings_.padStop, "a");
    EXPECT_EQ(settings_.padAxis, "righty");
    EXPECT_EQ(settings_.padDeadZone, 90);

    // One above the largest allowed value, 90. The fallback is the default of 15, not the nearest
    // value in range.
    EXPECT_EQ(loadConsole("*PadDeadZone:91\n"), 1);
    EXPECT_EQ(settings_.padDeadZone, 15);
    EXPECT_EQ(loaded_.problems.kept().at(0).description,
              "PadDeadZone: \"91\" is not a percentage from 0 to 90 - 15 used");
}

TEST_F(ConsoleSettingsFile, WindowKeysReadWithTheirDefaultsAndRefuseSizesAndThemesTheyDoNotKnow) {
    EXPECT_EQ(loadConsole(""), 0);
    EXPECT_FALSE(settings_.fullScreen);
    EXPECT_EQ(settings_.zoom, kZoomToFit);
    EXPECT_EQ(settings_.theme, "Light");

    // The theme is recognised in any letter case but stored as it was written, so code that
    // compares it has to allow for that.
    EXPECT_EQ(loadConsole("*FullScreen:TRUE\n*Zoom:150\n*Theme:dark\n"), 0);
    EXPECT_TRUE(settings_.fullScreen);
    EXPECT_EQ(settings_.zoom, 150);
    EXPECT_EQ(settings_.theme, "dark");

    // 49 lies just below the smallest size, 50. Both lines are refused on their own, and the
    // problems are kept in the order of the lines.
    EXPECT_EQ(loadConsole("*Zoom:49\n*Theme:Stage\n"), 2);
    EXPECT_EQ(settings_.zoom, kZoomToFit);
    EXPECT_EQ(settings_.theme, "Light");
    EXPECT_EQ(loaded_.problems.kept().at(0).description,
              "Zoom: \"49\" is neither 0 (as large as the window holds) nor a size from 50 to 400 "
              "per cent - 0 used");
    EXPECT_EQ(loaded_.problems.kept().at(1).description,
              "Theme: \"Stage\" is neither Light nor Dark - Light used");
}

TEST_F(ConsoleSettingsFile, FileOverridesOnlyTheKeysItNames) {
    EXPECT_EQ(loadConsole("*TarloIP10:10.0.0.30\n*TarloName10:rig-ten\n*TarloIP1:10.0.0.21\n"), 0);

    EXPECT_EQ(settings_.addresses[9], "10.0.0.30");
    EXPECT_EQ(settings_.names[9], "rig-ten");
    EXPECT_EQ(settings_.addresses[0], "10.0.0.21");
    EXPECT_EQ(settings_.addresses[1], "127.0.0.1");
    // Address and name are separate settings: giving unit 1 an address leaves its name at the
    // default.
    EXPECT_EQ(settings_.names[0], "localhost");
    EXPECT_EQ(reporter_.traces, std::vector<std::string>{"Reading resource: MultiTarloApi.ini\n"});
}

TEST_F(ConsoleSettingsFile, LineSyntax) {
    struct Case {
        const char* what;
        const char* text;
        std::string address;  // TarloIP1
        std::string name;     // TarloName1
        int problems;
    };
    // A value skips leading separators and then ends at the next one, with outer blanks and tabs
    // trimmed. So ?;rig-a|rest gives rig-a, and a quoted value loses its quotes. With a blank
    // before the quote the value has already begun, ends at the quote and is trimmed to nothing. A
    // blank does not end a key, so "TarloIP1 " is an unknown name. An empty value replaces the
    // default instead of keeping it.
    const Case cases[] = {
        {"colon", "*TarloIP1:10.0.0.21\n", "10.0.0.21", "localhost", 0},
        {"lower case, bar, comment after a semicolon", "*tarloip1|10.0.0.21 ;main rig\n",
         "10.0.0.21", "localhost", 0},
        {"question mark", "*TarloIP1?10.0.0.21", "10.0.0.21", "localhost", 0},
        {"semicolon", "*TarloIP1;10.0.0.21", "10.0.0.21", "localhost", 0},
        {"double quote", "*TarloIP1\"10.0.0.21\"", "10.0.0.21", "localhost", 0},
        {"exclamation mark", "*TarloIP1!10.0.0.21", "10.0.0.21", "localhost", 0},
        {"tab", "*TarloIP1\t10.0.0.21", "10.0.0.21", "localhost", 0},
        {"blank is no separator", "*TarloIP1 10.0.0.21\n", "127.0.0.1", "localhost", 1},
        {"blank before the colon stays in the key", "*TarloIP1 :10.0.0.21\n", "127.0.0.1",
         "localhost", 1},
        {"prefix of a longer key", "*TarloIP:10.0.0.21\n", "127.0.0.1", "localhost", 1},
        {"longer key", "*TarloIP11:10.0.0.21\n", "127.0.0.1", "localhost", 1},
        {"separator with nothing after it", "*TarloName1:\n", "127.0.0.1", "", 0},
        {"key alone", "*TarloName1\n", "127.0.0.1", "", 0},
        {"blanks and tabs only", "*TarloName1: \t \n", "127.0.0.1", "", 0},
        {"No Entry in any case", "*TarloName1:no entry\n", "127.0.0.1", "", 0},
        {"value in quotes", "*TarloName1:\"rig-a\"\n", "127.0.0.1", "rig-a", 0},
        {"blank before the quote leaves only the blank", "*TarloName1: \"rig-a\"\n", "127.0.0.1",
         "", 0},
        {"leading value separators skipped", "*TarloName1:?;rig-a|rest\n", "127.0.0.1", "rig-a", 0},
        {"colon and tab inside a value", "*TarloName1:C:\\rigs\\a\tb\n", "127.0.0.1",
         "C:\\rigs\\a\tb", 0},
        {"outer blanks and tabs trimmed", "*TarloName1|\t rig a \t\n", "127.0.0.1", "rig a", 0},
        {"line not starting with an asterisk", " *TarloIP1:10.0.0.21\nTarloIP1:10.0.0.22\n",
         "127.0.0.1", "localhost", 0},
        {"comment line", "#*TarloIP1:10.0.0.21\n", "127.0.0.1", "localhost", 0},
        {"last of duplicate keys wins", "*TarloIP1:10.0.0.1\n*TARLOIP1:10.0.0.2\n", "10.0.0.2",
         "localhost", 0},
        {"return and line feed endings", "*TarloIP1:10.0.0.1\r\n*TarloName1:rig-a\r\n", "10.0.0.1",
         "rig-a", 0},
        {"empty key", "*:10.0.0.21\n", "127.0.0.1", "localhost", 1},
        {"byte 255 ends the file", "*TarloName1:ri\xffg\n*TarloIP1:10.0.0.9\n", "127.0.0.1", "ri",
         1},
    };
    for (const Case& c : cases) {
        reporter_.clear();
        // Cases that expect the default address after others have set it rely on the load starting
        // afresh.
        EXPECT_EQ(loadConsole(c.text), c.problems) << c.what;
        EXPECT_EQ(address1(), c.address) << c.what;
        EXPECT_EQ(name1(), c.name) << c.what;
    }
}

TEST_F(ConsoleSettingsFile, AddressThatNamesNoHostIsAProblemAndReachesNone) {
    struct Case {
        const char* value;
        std::string address;
        const char* trace;  // empty: no problem
    };
    const Case cases[] = {
        {"10.0.0.21", "10.0.0.21", ""},
        {"10.0.0.300", "0.0.0.0",
         "RESOURCE: Value \"10.0.0.300\" for resource \"TarloIP1\" is not an IPv4 address: a "
         "part is above 255 - 0.0.0.0 used\n"},
        {"300.1.1.1", "0.0.0.0",
         "RESOURCE: Value \"300.1.1.1\" for resource \"TarloIP1\" is not an IPv4 address: a "
         "part is above 255 - 0.0.0.0 used\n"},
        {"10.0.0", "0.0.0.0",
         "RESOURCE: Value \"10.0.0\" for resource \"TarloIP1\" is not an IPv4 address: it does "
         "not hold four numbers - 0.0.0.0 used\n"},
        {"localhost", "0.0.0.0",
         "RESOURCE: Value \"localhost\" for resource \"TarloIP1\" is not an IPv4 address: it "
         "does not hold four numbers - 0.0.0.0 used\n"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        reporter_.clear();
        // The trace decides both the expected count and whether there is a text to compare.
        const bool problem = *c.trace != '\0';
        EXPECT_EQ(loadConsole(std::string("*TarloIP1:10.1.1.1\n*TarloIP1:") + c.value + "\n"),
                  problem ? 1 : 0)
            << c.value;
        EXPECT_EQ(address1(), c.address) << c.value;
        if (problem) {
            EXPECT_EQ(reporter_.traces.back(), c.trace);
        }
    }
}

TEST_F(ConsoleSettingsFile, RestOfALongLineIsSkipped) {
    // Would change the address if the reader took the rest of a long line for a line of its own.
    const std::string tail = "*TarloIP1:10.9.9.9\n";
    struct Case {
        const char* what;
        std::string line;
        std::string name;  // TarloName1
        int problems;
    };
    // In these cases 256 characters stand before the tail. In the last one the key and its colon
    // take 12 characters and the n's 243, which makes 255, so the X is the first character to be
    // dropped. Only a setting that is cut counts as a problem; a long comment or a line without an
    // asterisk does not.
    const Case cases[] = {
        {"comment", "#" + std::string(255, '-') + tail, "localhost", 0},
        {"line not starting with an asterisk", std::string(256, '-') + tail, "localhost", 0},
        {"setting keeps its first 255 characters",
         "*TarloName1:" + std::string(243, 'n') + "X" + tail, std::string(243, 'n'), 1},
    };
    for (const Case& c : cases) {
        reporter_.clear();
        EXPECT_EQ(loadConsole("*TarloIP1:10.0.0.1\n" + c.line), c.problems) << c.what;
        EXPECT_EQ(address1(), "10.0.0.1") << c.what;
        EXPECT_EQ(name1(), c.name) << c.what;
    }
    EXPECT_EQ(reporter_.traces.back(),
              "RESOURCE: Line 2 of MultiTarloApi.ini is longer than 255 characters - the rest is "
              "skipped\n");
}

TEST_F(ConsoleSettingsFile, UnknownAndBlankKeysAreTraced) {
    // Three lines but two problems: the blank value is traced, yet it is allowed. The other two
    // names fail because a key must match whole, with no blank inside and no missing number.
    EXPECT_EQ(loadConsole("*TarloIP 1:10.0.0.1\n*TarloName1:\n*Tarlo:x\n"), 2);

    // The 99 in these traces equals the number of rows that the table test above expects.
    EXPECT_EQ(reporter_.traces,
              (std::vector<std::string>{
                  "Reading resource: MultiTarloApi.ini\n",
                  "RESOURCE: No valid resource matching \"TarloIP 1\" in MultiTarloApi.ini (99)\n",
                  "Blank resource TarloName1  file res TarloName1 \n",
                  "RESOURCE: No valid resource matching \"Tarlo\" in MultiTarloApi.ini (99)\n",
              }));
}

TEST_F(ConsoleSettingsFile, IncludedFileReadsInPlaceOfItsLine) {
    directory_.write("units.ini", "*TarloIP1:2.2.2.1\n*TarloIP2:2.2.2.2\n*TarloIP3:2.2.2.3\n");

    EXPECT_EQ(loadConsole("*TarloIP1:1.1.1.1\n*TarloIP2:1.1.1.2\n*Include:units.ini\n"
                          "*TarloIP2:3.3.3.2\n"),
              0);

    EXPECT_EQ(settings_.addresses[0], "2.2.2.1");
    EXPECT_EQ(settings_.addresses[1], "3.3.3.2");
    EXPECT_EQ(settings_.addresses[2], "2.2.2.3");
    EXPECT_EQ(reporter_.traces, (std::vector<std::string>{"Reading resource: MultiTarloApi.ini\n",
                                                          "Reading resource: units.ini\n"}));
}

TEST_F(ConsoleSettingsFile, IncludeKeyAndPathSyntax) {
    directory_.write("units.ini", "*TarloName1:from-include\n");
    // A second file whose name ends in a blank, so that the test can tell which of the two names
    // was opened.
    directory_.write("units.ini ", "*TarloName1:from-include-with-blank\n");
    struct Case {
        const char* text;
        std::string name;
    };
    // Blanks and tabs before the path are skipped, but a blank behind it stays part of the name:
    // "units.ini ;shared units" opens the file with the blank. A key that merely begins with
    // include, such as includeUnits, is an include line as well.
    const Case cases[] = {
        {"*include:units.ini\n", "from-include"},
        {"*INCLUDE|units.ini ;shared units\n", "from-include-with-blank"},
        {"*include: \t units.ini\n", "from-include"},
        {"*include:\"units.ini\"\n", "from-include"},
        {"*includeUnits:units.ini\n", "from-include"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadConsole(c.text), 0) << c.text;
        EXPECT_EQ(name1(), c.name) << c.text;
    }
}

TEST_F(ConsoleSettingsFile, IncludePathsAreRelativeToTheWorkingDirectory) {
    directory_.write("studio/rigs.ini", "*TarloName1:studio\n*include:common.ini\n");
    directory_.write("studio/common.ini", "*TarloIP1:10.9.9.9\n");
    directory_.write("common.ini", "*TarloIP1:10.1.1.1\n");

    EXPECT_EQ(loadConsole("*include:studio/rigs.ini\n"), 0);

    EXPECT_EQ(name1(), "studio");
    EXPECT_EQ(address1(), "10.1.1.1");
}

TEST_F(ConsoleSettingsFile, IncludesThatCannotBeReadAreTracedCountedAndSkipped) {
    // Written only so that a directory called folder exists for the last include to fail on.
    directory_.write("folder/unit.ini", "*TarloIP1:10.0.0.1\n");
    // A missing file, no path, a path of blanks only and a directory make four problems. The
    // setting after them must still be read.
    EXPECT_EQ(loadConsole("*include:missing.ini\n*include\n*include: \t\n*include:folder\n"
                          "*TarloName1:still-read\n"),
              4);

    EXPECT_EQ(name1(), "still-read");
    EXPECT_EQ(reporter_.traces, (std::vector<std::string>{
                                    "Reading resource: MultiTarloApi.ini\n",
                                    couldNotOpen("missing.ini", ENOENT), couldNotOpen("", ENOENT),
                                    couldNotOpen("", ENOENT), couldNotOpen("folder", EISDIR)}));
}

TEST_F(ConsoleSettingsFile, ProblemsOfIncludedFilesAddUp) {
    directory_.write("a.ini", "*Unknown1:x\n*include:b.ini\n");
    directory_.write("b.ini", "*Unknown2:x\n*Unknown3:x\n");

    // One problem in a.ini, two in b.ini and one in the main file add up to 4, so counts from
    // nested files reach the top.
    EXPECT_EQ(loadConsole("*include:a.ini\n*Unknown4:x\n"), 4);
    // The trace names the file that holds the line, not the file that was loaded.
    EXPECT_EQ(tracesStartingWith("RESOURCE: No valid resource matching \"Unknown2\" in b.ini"), 1);
}

TEST_F(ConsoleSettingsFile, SelfIncludeStopsAtTheNestingLimit) {
    // The chain ends at one refused include, in the deepest file. Each level above then goes on
    // with its own next line, so the name is still set.
    EXPECT_EQ(loadConsole("*TarloIP1:10.0.0.1\n*include:MultiTarloApi.ini\n*TarloName1:after\n"),
              1);

    // The main file itself is not part of the nesting, hence one read plus eight nested ones.
    EXPECT_EQ(tracesStartingWith("Reading resource: MultiTarloApi.ini\n"), 1 + 8);
    EXPECT_EQ(tracesStartingWith("Include MultiTarloApi.ini nested too deep, skipped\n"), 1);
    EXPECT_EQ(loaded_.problems.kept(),
              (std::vector<SettingsProblem>{
                  {"MultiTarloApi.ini", 2,
                   "include file \"MultiTarloApi.ini\" skipped: includes nest more than 8 deep"}}));
    EXPECT_EQ(address1(), "10.0.0.1");
    EXPECT_EQ(name1(), "after");
}

TEST_F(ConsoleSettingsFile, RepeatedSelfIncludesStopAtTheFileLimit) {
    // Three includes of itself per file would mean thousands of reads within the nesting limit.
    const int problems = loadConsole(
        "*include:MultiTarloApi.ini\n*include:MultiTarloApi.ini\n*include:MultiTarloApi.ini\n"
        "*TarloName1:read\n");

    // The limit of 64 counts included files over the whole load, with the main file on top of it.
    EXPECT_EQ(tracesStartingWith("Reading resource: "), 1 + 64);
    EXPECT_GT(tracesStartingWith("Include MultiTarloApi.ini skipped, too many include files\n"), 0);
    // The shorter prefix matches both refusals, too deep and too many, so this checks that each
    // skipped include counts as exactly one problem.
    EXPECT_EQ(problems, tracesStartingWith("Include MultiTarloApi.ini "));
    EXPECT_EQ(name1(), "read");
}

TEST_F(ConsoleSettingsFile, ProblemsAreKeptWithTheirFilesAndLines) {
    directory_.write("units.ini", "# units\n*TarloIP2:10.0.0.300\n*include:missing.ini\n");
    // Twelve characters of key and colon plus 250 make 262, which is over the limit of 255.
    const std::string longName = "*TarloName1:" + std::string(250, 'n') + "\n";

    EXPECT_EQ(loadConsole("*TarloIP1=127.0.0.2\n\n*include:units.ini\n*TarloName1:ok\n*Tarlo:x\n" +
                          longName + "*include\n"),
              6);

    EXPECT_EQ(loaded_.problems.kept(),
              (std::vector<SettingsProblem>{
                  {"MultiTarloApi.ini", 1, "\"TarloIP1=127.0.0.2\" is not a setting name"},
                  {"units.ini", 2,
                   "TarloIP2: \"10.0.0.300\" is not an IPv4 address: a part is above 255 - 0.0.0.0 "
                   "used"},
                  {"units.ini", 3,
                   "include file \"missing.ini\" could not be opened: No such file or directory"},
                  {"MultiTarloApi.ini", 5, "\"Tarlo\" is not a setting name"},
                  {"MultiTarloApi.ini", 6,
                   "TarloName1: line longer than 255 characters - the rest is skipped"},
                  {"MultiTarloApi.ini", 7, "include line without a file name"},
              }));
}

// The lines after a byte 255 are lost, so the operator is told where it stands.
TEST_F(ConsoleSettingsFile, ByteFFEndingAFileIsAProblemAtItsLine) {
    const std::string lost = "*TarloName1:lost\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<SettingsProblem> problems;
    };
    const Case cases[] = {
        {"Latin-1 y with diaeresis in a comment",
         "*TarloIP1:10.0.0.1\n# caf\xe9 \xff\n" + lost,
         {{"MultiTarloApi.ini", 2, "byte 0xFF ends the file here - nothing after it is read"}}},
        {"inside a setting line",
         "\r\n\r\n*TarloIP1:10.0.0.1\xff\n" + lost,
         {{"MultiTarloApi.ini", 3, "byte 0xFF ends the file here - nothing after it is read"}}},
        {"first byte of a line after blank lines",
         "*TarloIP1:10.0.0.1\r\r\n\n\xff" + lost,
         {{"MultiTarloApi.ini", 4, "byte 0xFF ends the file here - nothing after it is read"}}},
        {"in an include, which ends there while the including file reads on",
         "*include:units.ini\n*TarloIP1:10.0.0.1\n",
         {{"units.ini", 2, "byte 0xFF ends the file here - nothing after it is read"}}},
        {"none", "*TarloIP1:10.0.0.1\n", {}},
    };
    // Used only by the include case, where the byte ends units.ini but not the file that includes
    // it.
    directory_.write("units.ini", "# units\n\xff" + lost);
    for (const Case& c : cases) {
        reporter_.clear();
        loadConsole(c.text);
        EXPECT_EQ(loaded_.problems.kept(), c.problems) << c.what;
        EXPECT_EQ(address1(), "10.0.0.1") << c.what;
        // The lost line would have changed the name, so the default shows that nothing after the
        // byte was read.
        EXPECT_EQ(name1(), "localhost") << c.what;
    }
}

TEST_F(ConsoleSettingsFile, EveryProblemIsCountedTheFirstHundredKept) {
    std::string text;
    for (int line = 1; line <= 150; ++line) {
        text += "*Unknown" + std::to_string(line) + ":x\n";
    }

    EXPECT_EQ(loadConsole(text), 150);

    ASSERT_EQ(loaded_.problems.kept().size(), kMaxKeptSettingsProblems);
    EXPECT_EQ(loaded_.problems.kept().back().line, 100);
}

TEST_F(ConsoleSettingsFile, FileCutByItsLimitGivesTheLinesBeforeTheCut) {
    // The limit falls inside the third line, which is dropped whole.
    directory_.write("big.ini", "*TarloName1:big\n*TarloIP2:10.2.2.2\n*TarloIP3:10.3.3.3\n");

    // The main file has 36 bytes and stays below the same limit, so only the include is cut.
    EXPECT_EQ(
        load("*include:big.ini\n*TarloIP1:10.1.1.1\n", table_, {.perFile = 40, .total = 1000}), 1);

    EXPECT_EQ(name1(), "big");
    EXPECT_EQ(settings_.addresses[1], "10.2.2.2");
    EXPECT_EQ(settings_.addresses[2], "127.0.0.1");
    EXPECT_EQ(address1(), "10.1.1.1") << "the including file reads on";
    EXPECT_EQ(tracesStartingWith("Resource file big.ini is larger than 40 bytes - the rest is not "
                                 "read\n"),
              1);
    EXPECT_EQ(loaded_.problems.kept(),
              (std::vector<SettingsProblem>{
                  {"big.ini", 0, "file larger than 40 bytes - the rest is not read"}}));
}

TEST_F(ConsoleSettingsFile, TotalLimitEndsTheWholeRead) {
    directory_.write("unit.ini", "*TarloName1:a\n");  // 14 bytes
    const std::string top =
        "*include:unit.ini\n*include:unit.ini\n*include:unit.ini\n*TarloIP1:10.1.1.1\n";
    // The main file counts in full from the start, even though its last line comes after the
    // includes. That leaves room for two whole reads of unit.ini and five bytes of the third: 73 +
    // 14 + 14 + 5 is 106.
    const std::size_t total = top.size() + 14 + 14 + 5;

    // The limit per file, 100, is above the 73 bytes of the main file, so only the total can stop
    // this load.
    EXPECT_EQ(load(top, table_, {.perFile = 100, .total = total}), 1);

    EXPECT_EQ(name1(), "a");
    // Unlike the limit per file, the total also ends the file that holds the include, so the
    // address keeps its default.
    EXPECT_EQ(address1(), "127.0.0.1") << "no line after the cut is read";
    // The third include is opened and traced before its content runs into the limit.
    EXPECT_EQ(tracesStartingWith("Reading resource: unit.ini\n"), 3);
    EXPECT_EQ(reporter_.traces.back(),
              FormatBounded("Resource file unit.ini not read to its end: the settings files "
                            "reached %zu bytes - the rest is not read\n",
                            total));
}

}  // namespace
}  // namespace orvanta

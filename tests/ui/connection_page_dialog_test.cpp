/*
 * Drives the console's Connection page through its widgets and checks what it shows, which
 * destination an Open uses and what Save writes. A WindowHarness builds the main window from given
 * Settings on a FakeUnitNetwork, which records connection attempts and gives the results that the
 * test picked beforehand. Widgets are found by numeric control id, while unit indexes count from
 * 0, so destination(1) is unit 2. Settings have to be complete before the harness is built, since
 * the page takes them at start-up. For the same reason the tests of a successful Save build a
 * second window from the file that the first one wrote.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/console_settings.h"
#include "tests/settings/settings_test_files.h"
#include "tests/support/fake_unit_network.h"
#include "tests/support/recording_reporter.h"
#include "tests/ui/window_harness.h"

namespace orvanta {
namespace {

using ::testing::ElementsAre;

// Control ids of unit 2's group.
constexpr int kAddress2 = 1007, kName2 = 1065, kPort2 = 1009, kUseIp2 = 1071, kUseName2 = 1075,
              kLocal2 = 1079, kOpen2 = 1011;
constexpr int kSave = 1300;

Settings StudioSettings() {
    Settings texts;
    for (int unit = 0; unit < kUnitCount; ++unit) {
        texts.addresses[unit] = "10.0.0." + std::to_string(unit + 1);
        texts.names[unit] = "rig-" + std::to_string(unit + 1);
    }
    // Unit 10 gets 150 characters, more than the 99 that an Open keeps.
    texts.names[9] = std::string(150, 'n');
    return texts;
}

class ConnectionPageDialogTest : public ::testing::Test {
protected:
    template <typename Widget>
    Widget* control(int id) const {
        return harness_.control<Widget>(id);
    }
    const UnitDestination& unit2() const {
        return harness_.window->connectionPage().destination(1);
    }

    // The harness is given net_, so net_ has to be declared first: it is then built before the
    // window and destroyed after it.
    test_support::FakeUnitNetwork net_;
    test_support::WindowHarness harness_{net_, StudioSettings()};
};

TEST_F(ConnectionPageDialogTest, ShowsEachUnitsSettingsAndTheDefaultPort) {
    for (int unit = 0; unit < kUnitCount; ++unit) {
        const QString number = QString::number(unit + 1);
        // The list follows the order in which the groups were created, so at(unit) holds as long
        // as the page makes them in unit order with no other group box before them.
        const auto* group = harness_.window->findChildren<QGroupBox*>().at(unit);
        EXPECT_EQ(group->title(), "Connection Tarlo " + number);
    }
    EXPECT_EQ(control<QLineEdit>(kAddress2)->text(), "10.0.0.2");
    EXPECT_EQ(control<QLineEdit>(kName2)->text(), "rig-2");
    EXPECT_EQ(control<QLineEdit>(kPort2)->text(), "53025");
    EXPECT_TRUE(control<QRadioButton>(kUseIp2)->isChecked());
    EXPECT_FALSE(control<QRadioButton>(kUseName2)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(kLocal2)->isChecked());
    EXPECT_EQ(unit2().address, 0x0A000002u);
    EXPECT_EQ(unit2().port, 53025);
    EXPECT_EQ(control<QPushButton>(kOpen2)->accessibleName(), "Open unit 2");
}

// The settings as the console reads them at start, from `path`.
Settings ReadSettingsFrom(const std::string& path) {
    // What the reporter records is dropped on return, so to the caller a missing file looks like
    // plain defaults.
    test_support::RecordingReporter reporter;
    Settings settings;
    LoadConsoleSettings(reporter, settings, path);
    return settings;
}

TEST(ConnectionPageSettings, PageShowsTheSettingsFileOrTheDefaultsWithoutOne) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "orvanta-connection-page-settings.ini";
    // The stream is a temporary and closes at the end of this statement, so the whole text is in
    // the file before the first read.
    std::ofstream(file) << "# studio\n*TarloIP2:10.1.2.3\n*TarloName2:camera-crane\n";
    const struct {
        std::string path;
        const char* address2;
        const char* name2;
    } cases[] = {
        {(file.parent_path() / "no-such-settings.ini").string(), "127.0.0.1", "localhost"},
        {file.string(), "10.1.2.3", "camera-crane"},
    };
    for (const auto& c : cases) {
        test_support::FakeUnitNetwork net;
        test_support::WindowHarness harness(net, ReadSettingsFrom(c.path));
        EXPECT_EQ(harness.control<QLineEdit>(kAddress2)->text(), c.address2) << c.path;
        EXPECT_EQ(harness.control<QLineEdit>(kName2)->text(), c.name2) << c.path;
        // The file has no line for this address box, so it shows the default in both rows.
        EXPECT_EQ(harness.control<QLineEdit>(1099)->text(), "127.0.0.1") << c.path;
        EXPECT_EQ(harness.control<QLineEdit>(kPort2)->text(), "53025") << c.path;
    }
    std::filesystem::remove(file);
}

// What a read of the settings could not take is told at start-up: each problem in the log
// with its file and line, and one text on the status line.
TEST(ConnectionPageSettings, ProblemsOfTheSettingsReachTheLogAndTheStatusLine) {
    const test_support::TempDirectory directory;
    const std::string missing = (directory.path() / "studio.ini").string();
    const std::string latin1 =
        directory.write("latin1.ini", "# caf\xe9 \xff\n*TarloIP2:10.1.2.3\n").string();
    const struct {
        std::string path;
        QString status;
        std::string logged;
    } cases[] = {
        {missing, "Settings file not read - the defaults are used - see Log",
         missing + ": could not be opened: No such file or directory - the defaults are used"},
        {latin1, "Settings: 1 line not understood - see Log",
         latin1 + ", line 1: byte 0xFF ends the file here - nothing after it is read"},
    };
    for (const auto& c : cases) {
        test_support::RecordingReporter reporter;
        test_support::FakeUnitNetwork net;
        const test_support::WindowHarness harness(
            net, LoadConsoleSettingsFrom(reporter, c.path, UnopenedSettingsFile::Problem));
        EXPECT_EQ(harness.statusLine(), c.status) << c.path;
        std::vector<std::string> logged;
        for (const LogEntry& entry : harness.context.log.entries()) {
            logged.push_back(entry.text);
        }
        // A superset match, because start-up may log other entries too; their order does not
        // matter.
        EXPECT_THAT(logged, ::testing::IsSupersetOf({c.logged, c.status.toStdString()})) << c.path;
    }
}

TEST_F(ConnectionPageDialogTest, LongSettingsNameIsCutTo99Characters) {
    EXPECT_EQ(harness_.window->connectionPage().destination(9).hostName, std::string(99, 'n'));
    // The box shows the very name an Open uses, and takes no more typing.
    QLineEdit* nameBox = control<QLineEdit>(1176);
    EXPECT_EQ(nameBox->text(), QString(99, QLatin1Char('n')));
    nameBox->setFocus();
    // Moves the cursor to the end without selecting. Typing over a selection would replace text
    // and make room, and the length limit would not be tested.
    nameBox->end(false);
    QTest::keyClicks(nameBox, "xyz");
    EXPECT_EQ(nameBox->text(), QString(99, QLatin1Char('n')));
    EXPECT_EQ(harness_.window->connectionPage().destination(9).hostName, std::string(99, 'n'));
}

// The fill constructor of std::string repeats a single char, which cannot build a run of two-byte
// UTF-8 characters. Zero times gives an empty string.
std::string Repeated(std::string_view text, int times) {
    std::string repeated;
    for (int time = 0; time < times; ++time) {
        repeated += text;
    }
    return repeated;
}

// Unit 2's name as the settings give it, and what the page then shows and opens.
struct SettingsName {
    const char* name;
    std::string setting;
    // Expected in the name box and again as the Connect button's accessible description.
    QString shown;
    std::string used;  // by Open
};

// gtest finds this by argument-dependent lookup when it prints a row, so it has to stay in the
// namespace of SettingsName. Without it a failure would show the struct's raw bytes.
void PrintTo(const SettingsName& row, std::ostream* out) {
    *out << row.name;
}

// Holds no window, because the settings come from the row and have to be set before the harness is
// built.
class ConnectionPageNames : public ::testing::TestWithParam<SettingsName> {};

// Follows one name from the settings to the box, the destination and, after an Open, the Connect
// button. The Latin1 and Utf8 rows show the same six characters, but hostName keeps 6 bytes for
// one and 7 for the other.
TEST_P(ConnectionPageNames, NameBoxAndConnectButtonShowTheNameOpenUses) {
    Settings settings = test_support::WindowHarness::DefaultSettings();
    settings.names[1] = GetParam().setting;
    test_support::FakeUnitNetwork net;
    test_support::WindowHarness harness(net, settings);
    EXPECT_EQ(harness.control<QLineEdit>(kName2)->text(), GetParam().shown);
    EXPECT_EQ(harness.window->connectionPage().destination(1).hostName, GetParam().used);

    net.unitForNextConnect = 1;
    QTest::mouseClick(harness.control<QPushButton>(kOpen2), Qt::LeftButton);
    auto* connect2 = harness.control<QPushButton>(1044);
    EXPECT_EQ(connect2->accessibleDescription(), GetParam().shown);
    // Every '&' shows as it is: none becomes a keyboard shortcut that would disconnect the unit.
    EXPECT_TRUE(QKeySequence::mnemonic(connect2->text()).isEmpty());
    // In button text a doubled ampersand stands for one visible ampersand, so R&D-rig has to be
    // set as R&&D-rig. A copy is made because replace changes the string it is called on.
    EXPECT_EQ(connect2->text(), QString(GetParam().shown).replace("&", "&&"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ConnectionPageNames,
    ::testing::Values(
        SettingsName{"Ampersand", "R&D-rig", QStringLiteral("R&D-rig"), "R&D-rig"},
        SettingsName{"Latin1", "cam\xE9ra", QStringLiteral(u"cam\u00E9ra"), "cam\xE9ra"},
        SettingsName{"Utf8", "cam\xC3\xA9ra", QStringLiteral(u"cam\u00E9ra"), "cam\xC3\xA9ra"},
        // 60 two-byte characters: 49 of them fill 98 of the 99 bytes an Open keeps.
        SettingsName{"LongUtf8", Repeated("\xC3\xA9", 60), QString(49, QChar(0xE9)),
                     Repeated("\xC3\xA9", 49)}),
    [](const ::testing::TestParamInfo<SettingsName>& row) { return std::string(row.param.name); });

// The byte 0xE9 followed by r is not valid UTF-8, so the name is taken as Latin-1. An edit has to
// go back in the same encoding: written as UTF-8, the letter would become two bytes and the host
// name a different one.
TEST(ConnectionPageNameEditing, ANameThatIsNoUtf8IsEditedInTheBytesItCameIn) {
    Settings settings = test_support::WindowHarness::DefaultSettings();
    settings.names[1] = "cam\xE9ra";
    test_support::FakeUnitNetwork net;
    test_support::WindowHarness harness(net, settings);
    QLineEdit* nameBox = harness.control<QLineEdit>(kName2);
    nameBox->setFocus();
    nameBox->end(false);
    QTest::keyClicks(nameBox, "-2");
    // Typing two characters and deleting one covers both kinds of edit, and the dash that is left
    // proves that they arrived.
    QTest::keyClick(nameBox, Qt::Key_Backspace);
    EXPECT_EQ(harness.window->connectionPage().destination(1).hostName, "cam\xE9ra-");
    // A character Latin-1 cannot hold is refused.
    QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral(u"\u20AC"));
    QApplication::sendEvent(nameBox, &euro);
    EXPECT_EQ(nameBox->text(), QStringLiteral(u"cam\u00E9ra-"));
}

// Tries by keyboard what the parameterized test checks in the button's text: with a single
// ampersand, Alt+D would press the Connect button of the open unit.
TEST_F(ConnectionPageDialogTest, AmpersandInANameIsNoShortcutThatDisconnects) {
    net_.unitForNextConnect = 1;
    harness_.typeInto(kName2, "R&D");
    QTest::mouseClick(control<QPushButton>(kOpen2), Qt::LeftButton);
    // The unit has to be connected before the shortcut is tried, or the check after it would prove
    // nothing.
    ASSERT_TRUE(harness_.context.unitTable.isConnected(1));
    QTest::keyClick(harness_.window.get(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(harness_.context.unitTable.isConnected(1));
    EXPECT_EQ(harness_.control<QPushButton>(1044)->text(), "R&&D");
}

// The rows share one page and run in order, so a row that keeps the port keeps the one left by the
// row before. Zero, empty and abc leave 6000, and 7001x is read up to the first non-digit. Larger
// numbers keep their low 16 bits: 70000 - 65536 = 4464, while 65536 leaves 0, which counts as zero
// and keeps 4464. The twenty-digit number overflows and ends as 65535.
TEST_F(ConnectionPageDialogTest, PortRuleKeepsThePortForZeroEmptyAndNonNumbers) {
    const struct {
        const char* text;
        std::uint16_t port;
    } cases[] = {
        {"6000", 6000},  {"0", 6000},     {"", 6000},      {"abc", 6000},
        {"7001x", 7001}, {"70000", 4464}, {"65536", 4464}, {"99999999999999999999", 65535},
    };
    for (const auto& c : cases) {
        control<QLineEdit>(kPort2)->setText(c.text);
        EXPECT_EQ(unit2().port, c.port) << c.text;
    }
}

TEST_F(ConnectionPageDialogTest, PortBoxesAreRightAligned) {
    // alignment() can carry a vertical flag as well, so the bit is tested rather than the whole
    // value compared.
    EXPECT_TRUE(control<QLineEdit>(kPort2)->alignment() & Qt::AlignRight);
}

TEST_F(ConnectionPageDialogTest, LocalShowsLoopbackWithoutChangingTheAddress) {
    QCheckBox* local = control<QCheckBox>(kLocal2);
    QTest::mouseClick(local, Qt::LeftButton);
    EXPECT_EQ(control<QLineEdit>(kAddress2)->text(), "127.0.0.1");
    EXPECT_FALSE(control<QLineEdit>(kAddress2)->isEnabled());
    EXPECT_FALSE(control<QRadioButton>(kUseIp2)->isEnabled());
    EXPECT_FALSE(control<QRadioButton>(kUseName2)->isEnabled());
    // Unlike the address box, the name box is made read-only, so this check is not about
    // isEnabled.
    EXPECT_TRUE(control<QLineEdit>(kName2)->isReadOnly());
    EXPECT_EQ(unit2().address, 0x0A000002u);

    QTest::mouseClick(local, Qt::LeftButton);
    EXPECT_EQ(control<QLineEdit>(kAddress2)->text(), "10.0.0.2");
    EXPECT_TRUE(control<QLineEdit>(kAddress2)->isEnabled());
    EXPECT_FALSE(control<QLineEdit>(kName2)->isReadOnly());
}

// An assistive tool sets the address field's text as a whole (AT-SPI editable text): the field
// takes it as typed, so the console keeps it, and Local shows it again once unticked.
TEST_F(ConnectionPageDialogTest, AnAddressSetByAnAssistiveToolIsTheAddressKept) {
    auto* address = control<QLineEdit>(kAddress2);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(address);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->editableTextInterface(), nullptr);
    accessible->editableTextInterface()->replaceText(0, static_cast<int>(address->text().size()),
                                                     QStringLiteral("10.1.2.3"));
    EXPECT_EQ(unit2().address, 0x0A010203u);

    QTest::mouseClick(control<QCheckBox>(kLocal2), Qt::LeftButton);
    QTest::mouseClick(control<QCheckBox>(kLocal2), Qt::LeftButton);
    EXPECT_EQ(address->text(), "10.1.2.3");
    EXPECT_EQ(unit2().address, 0x0A010203u);
}

// Qt treats auto-exclusive radio buttons with the same parent as one set, so the pairs need a
// parent or button group per unit. Otherwise this click would also clear unit 1's choice.
TEST_F(ConnectionPageDialogTest, UsePairsAreExclusivePerUnit) {
    QTest::mouseClick(control<QRadioButton>(kUseName2), Qt::LeftButton);
    EXPECT_TRUE(control<QRadioButton>(kUseName2)->isChecked());
    EXPECT_FALSE(control<QRadioButton>(kUseIp2)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(1070)->isChecked());  // unit 1's Use IP untouched
}

// Opens three times with edits in between, so a value remembered from an earlier Open would show:
// first by address, then by name, then with Local, which wins although Use name is still chosen.
TEST_F(ConnectionPageDialogTest, OpenReadsTheControlsAsTheyAreNow) {
    net_.unitForNextConnect = 1;
    harness_.typeInto(kAddress2, "192.168.1.20");
    harness_.typeInto(kPort2, "6100");
    QTest::mouseClick(control<QPushButton>(kOpen2), Qt::LeftButton);
    EXPECT_THAT(net_.connectAttempts, ElementsAre(std::pair{0xC0A80114u, std::uint16_t{6100}}));
    EXPECT_EQ(harness_.control<QPushButton>(1044)->text(), "rig-2");
    EXPECT_EQ(harness_.statusLine(), "Connected to Tarlo Api Server 2");

    harness_.typeInto(kName2, "rig-b");
    QTest::mouseClick(control<QRadioButton>(kUseName2), Qt::LeftButton);
    net_.nameLookup = HostEntry{"rig-b.studio", {0x0A000063}};
    QTest::mouseClick(control<QPushButton>(kOpen2), Qt::LeftButton);
    EXPECT_EQ(net_.connectAttempts.back(), (std::pair{0x0A000063u, std::uint16_t{6100}}));
    EXPECT_EQ(harness_.control<QPushButton>(1044)->text(), "rig-b");

    QTest::mouseClick(control<QCheckBox>(kLocal2), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(kOpen2), Qt::LeftButton);
    EXPECT_EQ(net_.connectAttempts.back(), (std::pair{0x7F000001u, std::uint16_t{6100}}));
}

// A refusal shows in two places: on the unit's button and in a message box, which the harness
// records.
TEST_F(ConnectionPageDialogTest, FailedOpenShowsItsBoxes) {
    net_.connectError = wsa_error::kConnectionRefused;
    QTest::mouseClick(control<QPushButton>(kOpen2), Qt::LeftButton);
    EXPECT_EQ(harness_.control<QPushButton>(1044)->text(), "Refused");
    EXPECT_EQ(harness_.boxes, QStringList{"Connection Refused"});
}

// Saving through the page, in a working directory of the test's own (include lines resolve
// against it).
class ConnectionPageSaveTest : public ::testing::Test {
protected:
    // inDirectory_ is built from directory_.path(), so directory_ has to come first. Destruction
    // runs the other way round, so the working directory is given up before the directory itself
    // goes.
    test_support::TempDirectory directory_;
    test_support::ScopedWorkingDirectory inDirectory_{directory_.path()};
};

// Start-up, edits, Save and a second start-up in a row. Save has to change values in place and
// keep the rest of the user's file: the heading, the remark behind unit 2's address and the Gaffer
// line.
TEST_F(ConnectionPageSaveTest, SavedSettingsAreReadBackAtTheNextStartUp) {
    directory_.write("stage-b.ini", "*TarloIP3:10.0.0.30\n");
    directory_.write(kSettingsFileName,
                     "# Studio 4\n*TarloIP2:10.0.0.2 ; dolly\n*include: stage-b.ini\n"
                     "*Gaffer:keep me\n");
    {
        // The block ends this window before the file is read again, so the second window can know
        // the edits from the file alone.
        test_support::FakeUnitNetwork net;
        test_support::WindowHarness harness(net, ReadSettingsFrom(kSettingsFileName));
        harness.typeInto(kAddress2, "10.0.0.22");
        harness.typeInto(kPort2, "6100");
        harness.typeInto(1067, "turntable");                                     // unit 3's name
        QTest::mouseClick(harness.control<QRadioButton>(1076), Qt::LeftButton);  // unit 3 Use name
        QTest::mouseClick(harness.control<QCheckBox>(1081), Qt::LeftButton);     // unit 4 Local
        QPushButton* save = harness.control<QPushButton>(kSave);
        save->setFocus();
        QTest::keyClick(save, Qt::Key_Return);
        EXPECT_EQ(harness.statusLine(),
                  "Settings saved to " + QString::fromLatin1(kSettingsFileName));
        EXPECT_THAT(harness.boxes, ::testing::IsEmpty());
    }
    const std::string saved = test_support::ReadWholeFile(kSettingsFileName);
    // Unit 3's address came from stage-b.ini. Save writes it into the main file behind the include
    // line and leaves the included file as it was.
    EXPECT_TRUE(saved.starts_with(
        "# Studio 4\n*TarloIP2:10.0.0.22 ; dolly\n*include: stage-b.ini\n*TarloIP3:10.0.0.30\n"))
        << saved;
    EXPECT_NE(saved.find("\n*Gaffer:keep me\n"), std::string::npos) << saved;
    EXPECT_EQ(test_support::ReadWholeFile("stage-b.ini"), "*TarloIP3:10.0.0.30\n");

    test_support::FakeUnitNetwork net;
    test_support::WindowHarness next(net, ReadSettingsFrom(kSettingsFileName));
    EXPECT_EQ(next.control<QLineEdit>(kAddress2)->text(), "10.0.0.22");
    EXPECT_EQ(next.control<QLineEdit>(kPort2)->text(), "6100");
    EXPECT_EQ(next.control<QLineEdit>(1067)->text(), "turntable");
    EXPECT_TRUE(next.control<QRadioButton>(1076)->isChecked());
    EXPECT_TRUE(next.control<QCheckBox>(1081)->isChecked());
    EXPECT_EQ(next.control<QLineEdit>(1021)->text(), "127.0.0.1");  // unit 4's address, Local
    EXPECT_TRUE(next.control<QRadioButton>(1070)->isChecked());     // unit 1 still Use IP
    EXPECT_EQ(next.window->connectionPage().destination(1).port, 6100);
}

// The units' names and their places in the take, thrown on the strip, come back at the next
// start-up.
TEST_F(ConnectionPageSaveTest, NamesAndTheTakeAreKeptBySave) {
    // The file counts units from 1 and the table from 0: TarloLabel3 is units[2] and TarloInTake5
    // is units[4].
    directory_.write(kSettingsFileName, "*TarloLabel3:Crane A\n*TarloInTake5:FALSE\n");
    constexpr int kInTake9 = 1409;
    {
        test_support::FakeUnitNetwork net;
        test_support::WindowHarness harness(net, ReadSettingsFrom(kSettingsFileName));
        EXPECT_FALSE(harness.context.unitTable.units[4].inTake);
        QTest::mouseClick(harness.control<QCheckBox>(kInTake9), Qt::LeftButton);
        QTest::mouseClick(harness.control<QPushButton>(kSave), Qt::LeftButton);
    }
    test_support::FakeUnitNetwork net;
    test_support::WindowHarness next(net, ReadSettingsFrom(kSettingsFileName));
    const UnitTable& table = next.context.unitTable;
    EXPECT_EQ(table.units[2].label, "Crane A");
    EXPECT_EQ(table.units[0].label, "");
    EXPECT_FALSE(table.units[4].inTake);
    EXPECT_FALSE(table.units[8].inTake);
    // Units that were not taken out stay in the take, so Save must not write FALSE for them.
    EXPECT_TRUE(table.units[0].inTake);
    EXPECT_FALSE(next.control<QCheckBox>(kInTake9)->isChecked());
    EXPECT_TRUE(next.control<QCheckBox>(kInTake9 - 1)->isChecked());
}

TEST_F(ConnectionPageSaveTest, AFailedSaveSaysThePathAndTheReasonInABox) {
    // The directory "gone" is not created, so the file cannot be opened for writing.
    const std::string path = (directory_.path() / "gone" / kSettingsFileName).string();
    test_support::FakeUnitNetwork net;
    test_support::WindowHarness harness(net, test_support::WindowHarness::DefaultSettings(), path);
    QTest::mouseClick(harness.control<QPushButton>(kSave), Qt::LeftButton);
    const QString said = QString::fromStdString("Settings could not be saved: " + path +
                                                ": No such file or directory");
    EXPECT_EQ(harness.boxes, QStringList{said});
    // A failed save leaves the status line with the text it had; the reason goes to the box and
    // the log.
    EXPECT_EQ(harness.statusLine(), "Not Connected");
    EXPECT_EQ(harness.context.log.entries().back().text, said.toStdString());
}

TEST(ConnectionPageLayout, SaveStandsInTheRoomRightOfTheGroups) {
    test_support::FakeUnitNetwork net;
    test_support::WindowHarness harness(net);
    const QWidget* page = harness.window->tabs()->pageWindow(0);
    const QPushButton* save = harness.control<QPushButton>(kSave);
    // Mapped to the page's coordinates, because a widget's own position is relative to its direct
    // parent.
    const QRect place(save->mapTo(page, QPoint(0, 0)), save->size());
    EXPECT_TRUE(page->rect().contains(place));
    EXPECT_TRUE(save->isVisible());
    EXPECT_EQ(save->text(), "Save");
    EXPECT_EQ(save->accessibleName(), "Save connection settings");
    for (const QGroupBox* group : page->findChildren<QGroupBox*>()) {
        // geometry() is relative to the group's parent, so it compares with the mapped rectangle
        // as long as the groups are direct children of the page.
        EXPECT_FALSE(group->geometry().intersects(place)) << group->title().toStdString();
    }
    // The groups keep the layout's places: unit 10's box ends 477 units across.
    const QGroupBox* group10 = page->findChildren<QGroupBox*>().at(9);
    EXPECT_EQ(group10->geometry(), ui::LayoutUnits(*page).toPixels(245, 205, 232, 46));
}

}  // namespace
}  // namespace orvanta

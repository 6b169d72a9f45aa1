/*
 * Checks how each setting type turns the text of a settings file into a stored value. The
 * fixture's table has rows that write into the fixture's own members; load applies the defaults,
 * then the lines in file order, and returns the number of problems. Tests compare that number, the
 * members and the traces gathered in reporter_. ApplySettingDefaults and SettingRow::itemCount are
 * also tested directly, without a file.
 */
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "settings/setting_row.h"
#include "settings/settings_reader.h"
#include "tests/settings/settings_test_files.h"

namespace orvanta {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// One row of each type over destinations of its own, for reading files through.
class SettingTypesFile : public test_support::SettingsFileTest {
protected:
    // Reads a file holding one line "*<key>:<value>" after a fresh application of defaults.
    int loadLine(const std::string& key, const std::string& value) {
        // Traces pile up over several loads, so they are dropped here to leave a test with those
        // of its latest line.
        reporter_.clear();
        return load("*" + key + ":" + value + "\n", table_);
    }

    // The starting values of flag_, mode_ and gain_ differ from their rows' defaults, so a default
    // that was not applied would be noticed.
    bool flag_ = false;
    std::int32_t mode_ = -1;
    float gain_ = -1.0f;
    std::string label_;
    std::string host_;
    std::array<std::int32_t, 3> limits_{};
    std::array<float, 2> speeds_{};
    std::string note_;
    // The rows refer to the members above, so loading changes those directly. A name's position in
    // valueNames is its number: off is 0, slow 1 and fast 2, which makes the default "2" mean
    // fast. Unplaced has no destination to write to.
    const std::vector<SettingRow> table_ = {
        {.name = "Flag",
         .type = SettingType::SettingBool,
         .destination = &flag_,
         .defaultText = "true"},
        {.name = "Mode",
         .type = SettingType::SettingInt,
         .destination = &mode_,
         .defaultText = "2",
         .valueNames = {"off", "slow", "fast"}},
        {.name = "Gain",
         .type = SettingType::SettingFloat,
         .destination = &gain_,
         .defaultText = "1.5"},
        {.name = "Label",
         .type = SettingType::SettingText,
         .destination = &label_,
         .defaultText = "fixed"},
        {.name = "Host",
         .type = SettingType::SettingString,
         .destination = &host_,
         .defaultText = "rig"},
        {.name = "Limit",
         .type = SettingType::SettingIntArray,
         .destination = std::span<std::int32_t>(limits_),
         .defaultText = "9"},
        {.name = "Speed",
         .type = SettingType::SettingFloatArray,
         .destination = std::span<float>(speeds_),
         .defaultText = "none"},
        {.name = "Note",
         .type = SettingType::SettingBuffer,
         .destination = &note_,
         .defaultText = "n/a"},
        {.name = "Unplaced", .type = SettingType::SettingBuffer, .destination = std::monostate{}},
    };
};

TEST_F(SettingTypesFile, DefaultsFollowEachType) {
    // Neither 0 nor the row's "9", so any write to the array by the defaults would show.
    limits_ = {4, 5, 6};
    EXPECT_EQ(load("", table_), 0);

    EXPECT_TRUE(flag_);
    EXPECT_EQ(mode_, 2);
    EXPECT_EQ(gain_, 1.5f);
    EXPECT_EQ(label_, "fixed");
    EXPECT_EQ(host_, "rig");
    EXPECT_EQ(limits_, (std::array<std::int32_t, 3>{4, 5, 6})) << "int arrays have no default";
    EXPECT_EQ(speeds_, (std::array<float, 2>{kInfinity, kInfinity}));
    EXPECT_EQ(note_, "n/a");
}

TEST_F(SettingTypesFile, FloatDefaultWithoutDigitsIsInfinity) {
    struct Case {
        const char* text;
        float value;
    };
    // What decides is whether the text has a digit at all. "none", "-" and even "inf" have none
    // and give infinity; "x0" has one, but conversion stops at the x and gives 0.
    const Case cases[] = {{"", kInfinity},   {"none", kInfinity}, {"-", kInfinity},
                          {"0", 0.0f},       {"0.0", 0.0f},       {"x0", 0.0f},
                          {" 2.5e1", 25.0f}, {"-0.5", -0.5f},     {"inf", kInfinity}};
    for (const Case& c : cases) {
        float value = -1.0f;
        const SettingRow row{.name = "Gain",
                             .type = SettingType::SettingFloat,
                             .destination = &value,
                             .defaultText = c.text};
        ApplySettingDefaults(std::span(&row, 1));
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

TEST_F(SettingTypesFile, BoolValues) {
    struct Case {
        const char* value;
        bool stored;
        int problems;
    };
    // Only the beginning counts, in either case, so "Truely" is true and "Falsehood" false without
    // a problem. Anything else stores false and counts one problem; as the row's default is true,
    // that false cannot be left over from the default.
    const Case cases[] = {{"TRUE", true, 0},      {"true", true, 0},       {"Truely", true, 0},
                          {"false", false, 0},    {"Falsehood", false, 0}, {"yes", false, 1},
                          {"No Entry", false, 1}, {"", false, 1},          {"1", false, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(loadLine("flag", c.value), c.problems) << c.value;
        EXPECT_EQ(flag_, c.stored) << c.value;
    }
    // Loaded once more because the last case of the loop cleared the traces of "yes".
    loadLine("Flag", "yes");
    EXPECT_EQ(tracesStartingWith("RESOURCE: Option \"yes\" for Boolean resource \"Flag\" is not "
                                 "valid - assuming FALSE\n"),
              1);
}

TEST_F(SettingTypesFile, IntValuesByNameOrNumber) {
    struct Case {
        const char* value;
        std::int32_t stored;
        int problems;
    };
    // Unlike booleans, names must match in full: "fastest" is not "fast", has no number either,
    // and stores 0 with a problem. Digits are read up to the first other character, so "12abc"
    // gives 12, and numbers beyond 32 bits stop at the nearest limit. A blank value stores 0, not
    // the default 2.
    const Case cases[] = {
        {"off", 0, 0},
        {"FAST", 2, 0},
        {"Slow", 1, 0},
        {"7", 7, 0},
        {"-3", -3, 0},
        {"12abc", 12, 0},
        {"0", 0, 0},
        {"00", 0, 0},
        {"true", 1, 0},
        {"False", 0, 0},
        {"fastest", 0, 1},
        {"-0", 0, 1},
        {"No Entry", 0, 1},
        {"", 0, 1},
        {"99999999999", kInt32Max, 0},
        {"-99999999999", std::numeric_limits<std::int32_t>::min(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loadLine("MODE", c.value), c.problems) << c.value;
        EXPECT_EQ(mode_, c.stored) << c.value;
    }
}

TEST_F(SettingTypesFile, UnrecognisedIntListsTheValueNames) {
    EXPECT_EQ(loadLine("Mode", "medium"), 1);

    const std::string notRecognised =
        "RESOURCE: Option \"medium\" for resource \"Mode\" not recognised\n";
    EXPECT_EQ(reporter_.traces, (std::vector<std::string>{
                                    "Reading resource: MultiTarloApi.ini\n",
                                    notRecognised,
                                    "Valid resources are: ",
                                    " \"off\", ",
                                    " \"slow\", ",
                                    " \"fast\", ",
                                    "\n",
                                }));
}

TEST_F(SettingTypesFile, ProblemsNameTheKeyAndTheValue) {
    // The first key is in lower case although the row is called "Flag": descriptions repeat the
    // key as the file spells it, index included.
    EXPECT_EQ(load("*flag:yes\n*Mode:medium\n*Limit3:8\n", table_), 3);

    std::vector<std::string> descriptions;
    for (const SettingsProblem& problem : loaded_.problems.kept()) {
        descriptions.push_back(problem.description);
    }
    EXPECT_EQ(descriptions,
              (std::vector<std::string>{
                  "flag: \"yes\" is neither TRUE nor FALSE - FALSE used",
                  "Mode: \"medium\" is not a number or one of off, slow, fast - 0 used",
                  "Limit3: index 3 is too high - it has 3 elements",
              }));
}

TEST_F(SettingTypesFile, FloatValues) {
    struct Case {
        const char* value;
        float stored;
    };
    // No value here counts as a problem. A blank one keeps the default 1.5, but "abc" gives 0,
    // where the same text as a default would give infinity. 1e39 is above the largest float, about
    // 3.4e38, and becomes infinity.
    const Case cases[] = {{"0.25", 0.25f},        {" -2e1x", -20.0f}, {"abc", 0.0f},
                          {"No Entry", 1.5f},     {"", 1.5f},         {"1e39", kInfinity},
                          {"-1e999", -kInfinity}, {"1e-999", 0.0f},   {"+-1", 0.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(loadLine("Gain", c.value), 0) << c.value;
        EXPECT_EQ(gain_, c.stored) << c.value;
    }
}

TEST_F(SettingTypesFile, TextKeepsItsDefaultBufferTakesTheValue) {
    // A SettingText row accepts its line but keeps the default. Unplaced matches a row, so its
    // line is no problem even though nothing is stored.
    EXPECT_EQ(load("*Label:other\n*Note:hello world\n*Unplaced:ignored\n", table_), 0);

    EXPECT_EQ(label_, "fixed");
    EXPECT_EQ(note_, "hello world");
}

TEST_F(SettingTypesFile, ArrayElementsByIndex) {
    // The number after the name is the index, counted from 0 and read up to the first non-digit,
    // so "Limit1x" sets limits_[1]. Speed0 has no line and stays at infinity.
    EXPECT_EQ(load("*Limit0:5\n*limit2:-7\n*Limit1x:4\n*Speed1:0.25\n", table_), 0);

    EXPECT_EQ(limits_, (std::array<std::int32_t, 3>{5, 4, -7}));
    EXPECT_EQ(speeds_, (std::array<float, 2>{kInfinity, 0.25f}));
}

TEST_F(SettingTypesFile, ArrayIndexOutOfRangeIsNeverStored) {
    struct Case {
        const char* key;
        const char* trace;  // empty: the key matches no row
    };
    // The max in the trace is the number of elements, so Limit3 is already one too far. 4294967296
    // is 2 to the power 32 and would wrap to index 0 in 32 bits; it is held at 2147483647 and
    // refused instead. Without digits straight after the name, no row matches, which is a problem
    // too.
    const Case cases[] = {
        {"Limit3", "RESOURCE: For resource Limit3, index 3 was too high max 3\n"},
        {"Limit4294967296",
         "RESOURCE: For resource Limit4294967296, index 2147483647 was too "
         "high max 3\n"},
        {"Limit99999999999999999999999",
         "RESOURCE: For resource Limit99999999999999999999999, "
         "index 2147483647 was too high max 3\n"},
        {"Speed2", "RESOURCE: For resource Speed2, index 2 was too high max 2\n"},
        {"Limit", ""},
        {"Limit-1", ""},
    };
    for (const Case& c : cases) {
        limits_ = {1, 2, 3};
        EXPECT_EQ(loadLine(c.key, "8"), 1) << c.key;
        EXPECT_EQ(limits_, (std::array<std::int32_t, 3>{1, 2, 3})) << c.key;
        if (*c.trace != '\0') {
            EXPECT_EQ(reporter_.traces.back(), c.trace);
        }
    }
}

using DebugRowFile = test_support::SettingsFileTest;

TEST_F(DebugRowFile, TracesEveryComparisonAndAssignment) {
    std::string camera;
    std::string lens;
    const std::vector<SettingRow> table = {
        {.name = "Camera",
         .type = SettingType::SettingString,
         .destination = &camera,
         .defaultText = "cam-a",
         .debug = true},
        {.name = "Lens",
         .type = SettingType::SettingString,
         .destination = &lens,
         .defaultText = "50mm"},
    };

    // The missing include is the one problem. Only Camera has debug set, so each key is traced
    // against that row and none against Lens, while the include line is not compared at all. The
    // blank CAMERA line is handled as "No Entry" and its trace shows the default, cam-a.
    EXPECT_EQ(load("*Lens:85mm\n*include:nothing.ini\n*CAMERA:\n*Camera:cam-b\n", table), 1);

    EXPECT_EQ(camera, "cam-b");
    EXPECT_EQ(reporter_.traces,
              (std::vector<std::string>{
                  "Reading resource: MultiTarloApi.ini\n",
                  "Checking Debug resource Camera  against file res Lens to value 85mm\n",
                  FormatBounded("Could not open ini file nothing.ini, code %d\n", ENOENT),
                  "Checking Debug resource Camera  against file res CAMERA to value No Entry\n",
                  "Blank resource Camera  file res CAMERA \n",
                  "Setting resource Camera to value No Entry\n",
                  "Res Debug CString CAMERA is cam-a\n",
                  "Checking Debug resource Camera  against file res Camera to value cam-b\n",
                  "Setting resource Camera to value cam-b\n",
                  "Res Debug CString Camera is \n",
              }));
}

TEST(SettingRow, ItemCountFollowsTheType) {
    std::array<float, 4> elements{};
    const std::vector<std::string> names(25, "name");
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ((SettingRow{.type = SettingType::SettingFloatArray,
                          .destination = std::span<float>(elements)})
                  .itemCount(),
              4);
    EXPECT_EQ((SettingRow{.type = SettingType::SettingInt, .valueNames = {"a", "b"}}).itemCount(),
              2);
    // The count of value names stops at 20, so 25 names give 20.
    EXPECT_EQ((SettingRow{.type = SettingType::SettingInt, .valueNames = names}).itemCount(), 20);
    EXPECT_EQ((SettingRow{.type = SettingType::SettingIntArray,
                          .destination = std::span<float>(elements)})
                  .itemCount(),
              0)
        << "float elements do not suit an int array";
    EXPECT_EQ((SettingRow{.type = SettingType::SettingString, .valueNames = {"a"}}).itemCount(), 0);
}

}  // namespace
}  // namespace orvanta

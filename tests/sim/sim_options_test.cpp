/*
 * Checks how the simulator's argument lists turn into options or into an error text. Two tables
 * hold the cases: accepted lists with a condition on the resulting options, and refused lists with
 * the exact message. Each row runs as a test of its own, named after the row. The last test holds
 * the help text against the manual page, so an option added to one must be added to the other.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "sim/sim_command_line.h"
#include "tests/support/man_page.h"

namespace orvanta::sim {
namespace {

using namespace std::chrono_literals;
namespace cc = protocol::command_code;
namespace error_code = protocol::error_code;

// Takes a vector so that the tests and tables can write their arguments as a braced list.
SimOptionsResult Parse(std::vector<std::string_view> args) {
    return ParseSimOptions(args);
}

TEST(SimOptions, NoArgumentsGiveTheDefaults) {
    const SimOptionsResult result = Parse({});
    ASSERT_TRUE(result.ok()) << result.error;
    const SimConfig& config = result.options.config;
    EXPECT_EQ(config.bindAddress, "127.0.0.1");
    EXPECT_EQ(config.port, protocol::kDefaultPort);
    EXPECT_EQ(config.units, protocol::kUnitCount);
    EXPECT_EQ(config.unit.framesPerSecond, 25.0f);
    EXPECT_EQ(config.unit.initialSpeed, 0.5f);
    EXPECT_EQ(config.unit.version, 1.10f);
    EXPECT_EQ(config.unit.moveStart, 0.0f);
    EXPECT_EQ(config.unit.moveEnd, 250.0f);
    EXPECT_EQ(config.unit.exposure, 300ms);
    EXPECT_EQ(config.idleTimeout, 60s);
    EXPECT_EQ(config.faults, FaultPlan{});
    // No unit has a plan of its own by default; the plan for all units is held apart from this
    // map.
    EXPECT_TRUE(config.unitFaults.empty());
    EXPECT_FALSE(result.options.verbose);
    EXPECT_FALSE(result.options.showHelp);
    EXPECT_FALSE(result.options.showVersion);
}

// The name becomes part of a test name, so it must be unique in its table and consist of letters,
// digits and underscores.
struct GoodOption {
    const char* name;
    std::vector<std::string_view> args;
    // Answers yes or no, so a failing row shows its name but not the value that was wrong.
    std::function<bool(const SimOptions&)> holds;
};

// GoogleTest finds this by the type's namespace and prints the row's name in its messages, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const GoodOption& row, std::ostream* out) {
    *out << row.name;
}

class SimOptionsAccept : public ::testing::TestWithParam<GoodOption> {};

TEST_P(SimOptionsAccept, SetsWhatItNames) {
    const SimOptionsResult result = Parse(GetParam().args);
    // Checked before the condition, so that a list refused by mistake shows the parser's reason.
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_TRUE(GetParam().holds(result.options));
}

// Values are given both as "--port=0" and as "--units 3". Zero is tried where it is a valid value,
// as for the port, the idle timeout and --close-after, and a negative number where it could be
// taken for an option, as in "--move-start -10.5".
const GoodOption kGoodOptions[] = {
    {"Bind", {"--bind", "0.0.0.0"}, [](auto& o) { return o.config.bindAddress == "0.0.0.0"; }},
    {"PortAfterEquals", {"--port=0"}, [](auto& o) { return o.config.port == 0; }},
    {"Units", {"--units", "3"}, [](auto& o) { return o.config.units == 3; }},
    {"Fps", {"--fps", "50"}, [](auto& o) { return o.config.unit.framesPerSecond == 50.0f; }},
    {"UnitVersion",
     {"--unit-version", "1.07"},
     [](auto& o) { return o.config.unit.version == 1.07f; }},
    {"IdleTimeoutOff",
     {"--idle-timeout-ms", "0"},
     [](auto& o) { return o.config.idleTimeout == 0ms; }},
    {"MoveRange",
     {"--move-start", "-10.5", "--move-end", "99"},
     [](auto& o) { return o.config.unit.moveStart == -10.5f && o.config.unit.moveEnd == 99.0f; }},
    {"Exposure", {"--exposure-ms", "50"}, [](auto& o) { return o.config.unit.exposure == 50ms; }},
    {"Verbose", {"--verbose"}, [](auto& o) { return o.verbose; }},
    {"Help", {"--help"}, [](auto& o) { return o.showHelp; }},
    {"Version", {"--version"}, [](auto& o) { return o.showVersion && !o.showHelp; }},
    {"Delay", {"--delay-ms", "250"}, [](auto& o) { return o.config.faults.replyDelay == 250ms; }},
    {"Pieces",
     {"--piece-size", "7", "--piece-gap-ms", "3"},
     [](auto& o) { return o.config.faults.pieceSize == 7 && o.config.faults.pieceGap == 3ms; }},
    {"StopAnswering",
     {"--stop-answering-after", "4"},
     [](auto& o) { return o.config.faults.stopAnsweringAfter == 4; }},
    {"CloseAtOnce",
     {"--close-after", "0"},
     [](auto& o) { return o.config.faults.closeAfter == 0; }},
    {"ForcedError",
     {"--force-error", "2,10,-5"},
     [](auto& o) {
         // The three numbers are major, minor and error: 2,10 is the code of GetGotoTime, and the
         // error may be negative.
         return o.config.faults.forcedError == ForcedError{cc::kGetGotoTime, -5};
     }},
    {"StatusCountZeroForOneUnit",
     {"--status-count-zero-after", "2:0"},
     [](auto& o) {
         // Units count from 1 on the command line and from 0 in the map, so "2:0" is found under
         // key 1. The value 0 differs from no value: the plan for all units must hold none.
         return !o.config.faults.statusCountZeroAfter &&
                o.config.unitFaults.at(1).statusCountZeroAfter == 0;
     }},
    {"UnitFaultLeavesTheOthersAlone",
     {"--delay-ms", "3:400"},
     [](auto& o) {
         // "3:400" makes a single entry, under key 2, and leaves the delay for all units at zero.
         return o.config.faults.replyDelay == 0ms && o.config.unitFaults.size() == 1 &&
                o.config.unitFaults.at(2).replyDelay == 400ms;
     }},
    {"UnitFaultBuildsOnTheFaultsForAllWhateverTheOrder",
     {"--force-error", "10:1,2,6", "--close-after", "5", "--units", "10"},
     [](auto& o) {
         // Unit 10 gets its error before --close-after and --units are read, yet its plan must
         // hold the 5 given for all units. The per-unit values therefore have to be applied after
         // the whole list was read. The error in turn must not spread to the plan for all.
         const FaultPlan& own = o.config.unitFaults.at(9);
         return own.closeAfter == 5 &&
                own.forcedError == ForcedError{cc::kForwardRun, error_code::kNotDone} &&
                !o.config.faults.forcedError;
     }},
};

// The name function gives tests such as Table/SimOptionsAccept.SetsWhatItNames/Bind, which can be
// picked by a filter; without it the rows would be numbered.
INSTANTIATE_TEST_SUITE_P(Table, SimOptionsAccept, ::testing::ValuesIn(kGoodOptions),
                         [](const auto& row) { return std::string(row.param.name); });

struct BadOption {
    const char* name;
    std::vector<std::string_view> args;
    // The whole message, compared character by character, so a change of wording in the parser
    // needs a change here.
    const char* error;
};

void PrintTo(const BadOption& row, std::ostream* out) {
    *out << row.name;
}

class SimOptionsRefuse : public ::testing::TestWithParam<BadOption> {};

TEST_P(SimOptionsRefuse, WithAReason) {
    const SimOptionsResult result = Parse(GetParam().args);
    // No row expects an empty text, so a list that was accepted without an error fails here too.
    EXPECT_EQ(result.error, GetParam().error);
}

// Several rows sit just past a limit: 65536 is one more than a 16-bit port can be, and 40000 is
// beyond a signed 16-bit number. For a unit prefix the message shows which part was wrong: "0:5"
// is quoted whole because there is no unit 0, while "2:x" has a good unit and only x is quoted.
// "5:1" is well formed and fails against the 4 units.
const BadOption kBadOptions[] = {
    {"Unknown", {"--colour"}, "unknown option '--colour'"},
    {"NotAnOption", {"5000"}, "unknown option '5000'"},
    {"MissingValue", {"--port"}, "--port needs a value"},
    {"SwitchWithValue", {"--verbose=yes"}, "--verbose takes no value"},
    {"PortTooLarge", {"--port", "65536"}, "invalid value '65536' for --port"},
    {"PortWithTrailingText", {"--port", "80x"}, "invalid value '80x' for --port"},
    {"NoUnits", {"--units", "0"}, "invalid value '0' for --units"},
    {"FpsZero", {"--fps", "0"}, "invalid value '0' for --fps"},
    {"UnitVersionNotFinite", {"--unit-version", "inf"}, "invalid value 'inf' for --unit-version"},
    {"ProgramVersionTakesNoValue", {"--version=1.07"}, "--version takes no value"},
    {"IdleTimeoutNegative",
     {"--idle-timeout-ms", "-5"},
     "invalid value '-5' for --idle-timeout-ms"},
    {"NegativeDelay", {"--delay-ms", "-1"}, "invalid value '-1' for --delay-ms"},
    {"WholeFramePiece", {"--piece-size", "85"}, "invalid value '85' for --piece-size"},
    {"ForcedErrorShort", {"--force-error", "1,2"}, "invalid value '1,2' for --force-error"},
    {"ForcedErrorTooBig",
     {"--force-error", "1,2,40000"},
     "invalid value '1,2,40000' for --force-error"},
    {"UnitZero", {"--delay-ms", "0:5"}, "invalid value '0:5' for --delay-ms"},
    {"UnitBeyondTheUnits",
     {"--units", "4", "--close-after", "5:1"},
     "--close-after: there is no unit 5"},
    {"UnitFaultBadValue", {"--close-after", "2:x"}, "invalid value 'x' for --close-after"},
    {"MoveBackwards",
     {"--move-start", "10", "--move-end", "5"},
     "--move-start must not lie beyond --move-end"},
    {"EmptyBind", {"--bind="}, "invalid value '' for --bind"},
};

INSTANTIATE_TEST_SUITE_P(Table, SimOptionsRefuse, ::testing::ValuesIn(kBadOptions),
                         [](const auto& row) { return std::string(row.param.name); });

// --- the help text and the manual page ---

TEST(SimHelp, ManPageNamesEveryOptionOfTheHelpWithItsArgumentAndDefault) {
    const std::string help = SimHelpText();
    const test_support::ManPage page = test_support::ReadManPage(TARLO_SIM_MAN_PAGE);
    EXPECT_EQ(page.optionLines, test_support::HelpOptionLines(help));

    const std::string squeezedHelp = test_support::Squeezed(help);
    // Matches from "(default " up to the first semicolon or closing bracket: "(default 5; 0 for
    // none)" would give "(default 5". What follows the value may be worded differently in the
    // manual page.
    const std::regex defaultValue(R"(\(default [^;)]*)");
    int defaults = 0;
    for (auto match = std::sregex_iterator(squeezedHelp.begin(), squeezedHelp.end(), defaultValue);
         match != std::sregex_iterator(); ++match, ++defaults) {
        EXPECT_THAT(page.text, ::testing::HasSubstr(match->str()));
    }
    // Without this the loop would pass with nothing compared if the help text stopped writing its
    // defaults in this form.
    EXPECT_GT(defaults, 0);
}

}  // namespace
}  // namespace orvanta::sim

/*
 * Turns option names and values into a checked simulator configuration, and writes the help and
 * version texts. One table drives it all: an entry holds an option's name, its help and the
 * function that parses and stores its value. Options are applied in the order given, but faults
 * for a single unit are held back until the others are in, because a unit's plan begins as a copy
 * of the common one. The first error is kept and stops further changes, so the options in a failed
 * result may be half filled.
 */
#include "sim/sim_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "base/text_helpers.h"
#include "base/version.h"

namespace orvanta::sim {

namespace {

// Bounds both --units and the UNIT prefix of a fault value.
constexpr long long kMaxUnits = 100;
// One hour, the longest time a millisecond option takes.
constexpr long long kMaxMilliseconds = 3'600'000;

// Reads the whole text as one number, or gives nothing. std::from_chars skips no leading blanks
// and takes no plus sign, so " 5" and "+5" are refused; an empty text or a number too large for
// the type comes back as an error.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Parsing ends at the first character that does not fit: "12x" yields 12 with `stop` at the x,
    // and only the comparison with `end` refuses it.
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<long long> ParseInteger(std::string_view text, long long lowest, long long highest) {
    const std::optional<long long> value = ParseNumber<long long>(text);
    if (!value || *value < lowest || *value > highest) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> ParseFinite(std::string_view text) {
    const std::optional<float> value = ParseNumber<float>(text);
    // std::from_chars accepts "inf" and "nan" for a float. A NaN would also slip through the later
    // comparison of the move's ends, which is false for it.
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// Parses as long long and compares with the limits before narrowing, so the cast cannot change the
// value: 40000 for the 16-bit error code is refused as above 32767 instead of wrapping. A refused
// text leaves the target as it was.
template <typename Target>
bool SetInteger(Target& target, std::string_view text, long long lowest, long long highest) {
    const std::optional<long long> value = ParseInteger(text, lowest, highest);
    if (value) {
        target = static_cast<Target>(*value);
    }
    return value.has_value();
}

// A whole number anywhere in the range of the target's type.
template <typename Target>
bool SetWithinType(Target& target, std::string_view text) {
    return SetInteger(target, text, std::numeric_limits<Target>::min(),
                      std::numeric_limits<Target>::max());
}

bool SetFloat(float& target, std::string_view text) {
    const std::optional<float> value = ParseFinite(text);
    if (value) {
        target = *value;
    }
    return value.has_value();
}

bool SetMilliseconds(std::chrono::milliseconds& target, std::string_view text) {
    const std::optional<long long> value = ParseInteger(text, 0, kMaxMilliseconds);
    if (value) {
        target = std::chrono::milliseconds(*value);
    }
    return value.has_value();
}

// A given 0 is stored as a value, distinct from the empty optional of an option that was not
// given: the first makes a fault start at once, the second leaves it off.
bool SetCount(std::optional<int>& target, std::string_view text) {
    const std::optional<long long> value = ParseInteger(text, 0, std::numeric_limits<int>::max());
    if (value) {
        target = static_cast<int>(*value);
    }
    return value.has_value();
}

// "MAJOR,MINOR,CODE"
bool SetForcedError(std::optional<ForcedError>& target, std::string_view text) {
    const std::size_t firstComma = text.find(',');
    // Without a first comma, npos + 1 wraps to 0, so this search covers the text again and finds
    // nothing. Both results can therefore be tested together afterwards.
    const std::size_t secondComma = text.find(',', firstComma + 1);
    if (firstComma == std::string_view::npos || secondComma == std::string_view::npos) {
        return false;
    }
    ForcedError forced;
    // For "1,2,-5" the commas lie at 1 and 3, which gives "1", "2" and "-5". The last part runs to
    // the end of the text, so a fourth field as in "1,2,3,4" leaves "3,4" and is refused. The
    // parts go into a local object so that a bad one leaves the target unchanged.
    const bool good = SetWithinType(forced.command.major, text.substr(0, firstComma)) &&
                      SetWithinType(forced.command.minor,
                                    text.substr(firstComma + 1, secondComma - firstComma - 1)) &&
                      SetWithinType(forced.error, text.substr(secondComma + 1));
    if (good) {
        target = forced;
    }
    return good;
}

// What a command line without options gives, for the defaults the help text names.
const SimOptions& Defaults() {
    static const SimOptions defaults;
    return defaults;
}

// An entry sets exactly one of `applyGeneral` and `applyFault`. That choice decides whether a UNIT
// prefix is understood and which section of the help shows the option; a new entry with neither
// would lead to a call through a null pointer.
struct KnownOption {
    std::string_view name;
    std::string_view argument;  // empty for a switch
    // Its lines as --help shows them; "{}" stands for what `filler` gives, most often the default.
    std::string_view help;
    // Null when the help has no "{}". When it is set, the help must contain "{}", or the
    // replacement in OptionLines throws std::out_of_range.
    std::string (*filler)() = nullptr;
    bool (*applyGeneral)(SimOptions&, std::string_view) = nullptr;
    bool (*applyFault)(FaultPlan&, std::string_view) = nullptr;
};

// The order here is the order of the help text and of SimOptionList. An entry added here is known
// to parsing, applying and help at once.
const KnownOption kOptions[] = {
    {"--bind", "ADDR",
     "IPv4 address to listen on (default {};\n0.0.0.0 listens on every interface)",
     [] { return Defaults().config.bindAddress; },
     [](SimOptions& o, std::string_view v) {
         o.config.bindAddress = std::string(v);
         return !v.empty();
     }},
    {"--port", "N", "TCP port (default {}; 0 picks a free one)",
     [] { return std::to_string(Defaults().config.port); },
     [](SimOptions& o, std::string_view v) { return SetWithinType(o.config.port, v); }},
    {"--units", "N",
     "units served, one per connection (default\n{}); further connections are closed",
     [] {
         return std::to_string(Defaults().config.units) + ", at most " + std::to_string(kMaxUnits);
     },
     [](SimOptions& o, std::string_view v) { return SetInteger(o.config.units, v, 1, kMaxUnits); }},
    {"--idle-timeout-ms", "MS",
     "close a connection that has sent no request\n"
     "and taken no reply for MS milliseconds,\n"
     "freeing its unit (default {}; 0: never)",
     [] { return std::to_string(Defaults().config.idleTimeout.count()); },
     [](SimOptions& o, std::string_view v) { return SetMilliseconds(o.config.idleTimeout, v); }},
    {"--fps", "F",
     "frames per second of runs and gotos at full\nspeed (default {}); SetSpeed scales it",
     [] { return FormatBounded("%g", double{Defaults().config.unit.framesPerSecond}); },
     [](SimOptions& o, std::string_view v) {
         // The rate is stored before it is compared, so a zero or negative one does reach the
         // options, but the false result then refuses the command line.
         return SetFloat(o.config.unit.framesPerSecond, v) && o.config.unit.framesPerSecond > 0;
     }},
    {"--unit-version", "V", "version that GetVersion reports (default {})",
     [] { return FormatBounded("%.2f", double{Defaults().config.unit.version}); },
     [](SimOptions& o, std::string_view v) { return SetFloat(o.config.unit.version, v); }},
    {"--move-start", "F", "first frame of the move (default {})",
     [] { return FormatBounded("%g", double{Defaults().config.unit.moveStart}); },
     [](SimOptions& o, std::string_view v) { return SetFloat(o.config.unit.moveStart, v); }},
    {"--move-end", "F", "last frame of the move (default {})",
     [] { return FormatBounded("%g", double{Defaults().config.unit.moveEnd}); },
     [](SimOptions& o, std::string_view v) { return SetFloat(o.config.unit.moveEnd, v); }},
    {"--exposure-ms", "MS", "how long Expose keeps a unit Exposing\n(default {})",
     [] { return std::to_string(Defaults().config.unit.exposure.count()); },
     [](SimOptions& o, std::string_view v) { return SetMilliseconds(o.config.unit.exposure, v); }},
    {"--verbose", "",
     "print one line per command received: unit,\ncommand, value, reply error, run state", nullptr,
     [](SimOptions& o, std::string_view) { return o.verbose = true; }},
    {"--help", "", "show this text and exit", nullptr,
     [](SimOptions& o, std::string_view) { return o.showHelp = true; }},
    {"--version", "", "show the program's version and exit", nullptr,
     [](SimOptions& o, std::string_view) { return o.showVersion = true; }},
    {"--delay-ms", "MS", "hold every reply MS milliseconds (default {})",
     [] { return std::to_string(Defaults().config.faults.replyDelay.count()); }, nullptr,
     [](FaultPlan& p, std::string_view v) { return SetMilliseconds(p.replyDelay, v); }},
    {"--piece-size", "BYTES", "send replies in pieces of BYTES bytes ({})",
     [] { return "1.." + std::to_string(kFrameSize - 1); }, nullptr,
     [](FaultPlan& p, std::string_view v) {
         // Zero, which the plan uses for replies sent whole, cannot be asked for; neither can a
         // piece of the full frame size.
         return SetInteger(p.pieceSize, v, 1, static_cast<long long>(kFrameSize) - 1);
     }},
    {"--piece-gap-ms", "MS", "MS milliseconds between pieces (default {})",
     [] { return std::to_string(Defaults().config.faults.pieceGap.count()); }, nullptr,
     [](FaultPlan& p, std::string_view v) { return SetMilliseconds(p.pieceGap, v); }},
    {"--stop-answering-after", "N", "answer N commands, then read on but never\nanswer again",
     nullptr, nullptr,
     [](FaultPlan& p, std::string_view v) { return SetCount(p.stopAnsweringAfter, v); }},
    {"--close-after", "N", "answer N commands, then close the connection\n(0: at once)", nullptr,
     nullptr, [](FaultPlan& p, std::string_view v) { return SetCount(p.closeAfter, v); }},
    {"--status-count-zero-after", "N",
     "answer N commands, then every GetStatus\nwith count 0 (0: from the first): error 0,\nthe run "
     "state in param as ever",
     nullptr, nullptr,
     [](FaultPlan& p, std::string_view v) { return SetCount(p.statusCountZeroAfter, v); }},
    {"--force-error", "MAJOR,MINOR,CODE",
     "answer (MAJOR,MINOR) with error CODE and leave\nthe command undone", nullptr, nullptr,
     [](FaultPlan& p, std::string_view v) { return SetForcedError(p.forcedError, v); }},
};

// The pointer refers into the static table, so held-back faults can keep it. Null means the name
// is unknown.
const KnownOption* FindOption(std::string_view name) {
    for (const KnownOption& option : kOptions) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

// A fault for one unit, held until the common faults are complete. `value` has lost its prefix and
// is not yet parsed.
struct UnitFaultOption {
    int unit;  // as numbered on the command line, from 1
    const KnownOption* option;
    std::string value;
};

// Applies the options given, then each unit's own faults on top of the faults for all units.
class OptionAssembler {
public:
    SimOptionsResult build(std::span<const GivenOption> given) {
        for (const GivenOption& option : given) {
            const KnownOption* known = FindOption(option.name);
            if (known == nullptr) {
                fail("unknown option '" + option.name + "'");
            } else if (result_.ok()) {
                apply(*known, option.value);
            }
        }
        // By now `config.faults` and `config.units` are final, and both are needed to start and to
        // check a unit's plan.
        for (const UnitFaultOption& pending : unitFaults_) {
            applyUnitFault(pending);
        }
        const UnitSettings& unit = result_.options.config.unit;
        // Checked only at the end, since either option may come first and one new end could
        // conflict with the other's default. Equal ends are allowed.
        if (result_.ok() && unit.moveStart > unit.moveEnd) {
            fail("--move-start must not lie beyond --move-end");
        }
        return result_;
    }

private:
    void apply(const KnownOption& option, std::string_view value) {
        // General values are passed on whole, so a colon in one has no special meaning.
        if (option.applyGeneral != nullptr) {
            check(option.applyGeneral(result_.options, value), option, value);
            return;
        }
        const std::size_t colon = value.find(':');
        if (colon == std::string_view::npos) {
            check(option.applyFault(result_.options.config.faults, value), option, value);
            return;
        }
        // For "3:400" the colon is at 1, which gives unit 3 and the value "400". Only the fixed
        // limit can be tested here, because a later --units may still change how many units there
        // are.
        const std::optional<long long> unit = ParseInteger(value.substr(0, colon), 1, kMaxUnits);
        if (!check(unit.has_value(), option, value)) {
            return;
        }
        unitFaults_.push_back(
            {static_cast<int>(*unit), &option, std::string(value.substr(colon + 1))});
    }

    // A unit's own plan starts from the plan for all units, whatever the order of the options.
    void applyUnitFault(const UnitFaultOption& pending) {
        SimConfig& config = result_.options.config;
        if (!result_.ok()) {
            return;
        }
        // With --units 2, the prefix in "3:400" has passed the fixed limit but is refused here.
        if (pending.unit > config.units) {
            fail(std::string(pending.option->name) + ": there is no unit " +
                 std::to_string(pending.unit));
            return;
        }
        // Keys count from 0, so unit 3 is key 2. try_emplace copies the common faults only at the
        // unit's first fault; a second one finds the existing plan and adds to it, so "--delay-ms
        // 3:400 --close-after 3:5" gives unit 3 both.
        FaultPlan& plan =
            config.unitFaults.try_emplace(pending.unit - 1, config.faults).first->second;
        check(pending.option->applyFault(plan, pending.value), *pending.option, pending.value);
    }

    // Records an error for a refused value and returns `good` unchanged, so that a caller can stop
    // on it.
    bool check(bool good, const KnownOption& option, std::string_view value) {
        if (!good) {
            fail("invalid value '" + std::string(value) + "' for " + std::string(option.name));
        }
        return good;
    }

    // Keeps the first error only. An empty text means success, so `error` must not be empty.
    void fail(std::string error) {
        if (result_.ok()) {
            result_.error = std::move(error);
        }
    }

    SimOptionsResult result_;
    std::vector<UnitFaultOption> unitFaults_;
};

// The option and its argument, then its help from column kHelpColumn on, one help line at a
// time; an option too wide for the column gets all its help on the lines below it.
std::string OptionLines(const KnownOption& option) {
    constexpr std::size_t kHelpColumn = 30;
    std::string lead = "  " + std::string(option.name);
    if (!option.argument.empty()) {
        lead += option.applyFault != nullptr ? " [UNIT:]" : " ";
        lead += option.argument;
    }
    std::string lines;
    // "  --delay-ms [UNIT:]MS" is 22 characters wide and shares its line with the help. "
    // --stop-answering-after [UNIT:]N" has 33 and gets its own line; so would one of exactly 30,
    // which would touch the help.
    if (lead.size() >= kHelpColumn) {
        lines = lead + "\n";
        lead.clear();
    }
    std::string filled(option.help);
    if (option.filler != nullptr) {
        filled.replace(filled.find("{}"), 2, option.filler());
    }
    std::string_view help = filled;
    while (!help.empty()) {
        // The last line has no newline, so find() gives npos and the minimum turns it into the
        // remaining length. The second minimum, below, keeps remove_prefix from stepping past the
        // end.
        const std::size_t lineEnd = std::min(help.find('\n'), help.size());
        // Pads the option on the first line; later `lead` is empty, so this makes a blank margin
        // of 30.
        lead.resize(kHelpColumn, ' ');
        lines += lead + std::string(help.substr(0, lineEnd)) + "\n";
        lead.clear();
        help.remove_prefix(std::min(lineEnd + 1, help.size()));
    }
    return lines;
}

}  // namespace

std::vector<SimOption> SimOptionList() {
    std::vector<SimOption> options;
    for (const KnownOption& option : kOptions) {
        // The views point to string literals in the table, so they outlast the returned list.
        options.push_back({option.name, option.argument});
    }
    return options;
}

SimOptionsResult BuildSimOptions(std::span<const GivenOption> given) {
    // A fresh assembler for each call, so no error or held-back fault carries over.
    return OptionAssembler().build(given);
}

std::string SimHelpText() {
    std::string text =
        "Usage: tarlo-sim [OPTION]...\n"
        "Simulates Tarlo motion-control units for the Orvanta console. Every connection\n"
        "is one unit with its own state, idle at the start of the move at half speed.\n"
        "Units are numbered 1, 2, ... in the order their connections arrive; a closed\n"
        "connection frees its unit, and so does one left idle (--idle-timeout-ms).\n"
        "SIGINT or SIGTERM ends the simulator.\n"
        "\nOptions:\n";
    std::string faults =
        "\nFaults (for tests and demonstrations; a value applies to every unit, UNIT:value\n"
        "to that unit alone, e.g. --delay-ms 3:400):\n";
    // One pass fills both sections, each in table order; the faults are joined on last.
    for (const KnownOption& option : kOptions) {
        (option.applyFault != nullptr ? faults : text) += OptionLines(option);
    }
    return text + faults;
}

std::string SimVersionText() {
    return std::string("tarlo-sim ") + kProgramVersion + "\n";
}

}  // namespace orvanta::sim

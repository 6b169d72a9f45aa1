/*
 * Turns argv into a CommandLine value, answers the requests that need no console, and loads the
 * settings the console starts with. ParseCommandLine runs the arguments through Qt's parser and
 * gives back either a request or a refusal with its problem text. AnswerWithoutConsole then prints
 * and returns an exit status, or returns nothing, and LoadStartSettings uses the same value's file
 * name. The parser and the usage text share one set of option objects, so an option added to that
 * set appears in both.
 */
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "base/version.h"
#include "commandline/parser_refusal.h"
#include "settings/settings_reader.h"

namespace orvanta {

namespace {

constexpr std::string_view kProgramName = "orvanta";

struct ConsoleOptions {
    // The line break in the description splits it into two lines, which OptionLines sets under
    // each other.
    QCommandLineOption settings{
        QStringLiteral("settings"),
        QStringLiteral("read the unit settings from FILE instead of %1\nin the working directory")
            .arg(QString::fromLatin1(kSettingsFileName)),
        QStringLiteral("FILE")};
    QCommandLineOption version{QStringLiteral("version"),
                               QStringLiteral("print the version and exit")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("print this help and exit")};

    // In the order the usage lists them.
    QList<QCommandLineOption> all() const { return {settings, version, help}; }
};

// Built on the first call rather than before main, then shared by the parser, the isSet lookups
// and the usage.
const ConsoleOptions& Options() {
    static const ConsoleOptions options;
    return options;
}

// "-h, --help", "--settings FILE".
std::string OptionLead(const QCommandLineOption& option) {
    QStringList spelled;
    for (const QString& name : option.names()) {
        spelled.append((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name);
    }
    QString lead = spelled.join(QStringLiteral(", "));
    // Only an option that takes a value has a value name, so flags end after their spellings.
    if (!option.valueName().isEmpty()) {
        lead += u' ' + option.valueName();
    }
    return lead.toStdString();
}

// Each option with its description from one column on, the description's lines under each other.
std::string OptionLines() {
    const QList<QCommandLineOption> options = Options().all();
    std::size_t widest = 0;
    for (const QCommandLineOption& option : options) {
        widest = std::max(widest, OptionLead(option).size());
    }
    // Two spaces of indent, the widest lead, and two spaces of gap: "--settings FILE" is 15
    // characters, so descriptions start after 19.
    const std::size_t column = 2 + widest + 2;
    std::string lines;
    for (const QCommandLineOption& option : options) {
        std::string lead = "  " + OptionLead(option);
        for (const QString& line : option.description().split(u'\n')) {
            // Pads the lead to the column. It is cleared after the first line, so a second
            // description line is padded with spaces alone.
            lead.resize(column, ' ');
            lines += lead + line.toStdString() + "\n";
            lead.clear();
        }
    }
    return lines;
}

std::string UsageText() {
    return "Usage: orvanta [--settings FILE]\n"
           "       orvanta --version | --help\n"
           "\n"
           "Operator console for camera motion-control rigs: up to ten units in one window.\n"
           "\n" +
           OptionLines();
}

CommandLine Refusal(std::string problem) {
    return CommandLine{CommandLineRequest::Refuse, std::nullopt, std::move(problem)};
}

std::string RefusalText(const ParserRefusal& refusal) {
    switch (refusal.kind) {
        case ParserRefusal::Kind::UnknownOption:
            return "unknown option '" + refusal.argument + "'";
        // The text can speak of a file name because --settings is the only option with a value.
        case ParserRefusal::Kind::MissingValue:
            return "option '" + refusal.argument + "' needs a file name";
        case ParserRefusal::Kind::UnexpectedValue:
            return "option '" + refusal.argument + "' takes no value";
        // Leaves the switch, so the refusal's argument becomes the whole problem text.
        case ParserRefusal::Kind::Other:
            break;
    }
    return refusal.argument;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    // Skips the program's name. With argc 3 the range is argv + 1 to argv + 3, two arguments; with
    // argc 0 the min keeps the start from passing the end, and the range is empty.
    const std::vector<std::string_view> args(argv + std::min(argc, 1), argv + argc);
    const QStringList arguments = ParserArguments(kProgramName, args);
    QCommandLineParser parser;
    // Without this mode Qt would read "-settings" as a run of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(Options().all());
    // parse() reports failure to the caller, where Qt's process() would print and exit by itself,
    // so each refusal can travel back as a CommandLine.
    if (!parser.parse(arguments)) {
        return Refusal(RefusalText(ExplainRefusal(parser, arguments)));
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Refusal("unexpected argument '" +
                       ArgumentBytes(parser.positionalArguments().first()) + "'");
    }
    CommandLine commandLine;
    if (parser.isSet(Options().settings)) {
        // Of several, the last counts.
        const std::string file = ArgumentBytes(parser.value(Options().settings));
        // "--settings=" gets through the parser with an empty value, so it is caught here. This
        // check comes before --help is looked at, so an empty file name is refused even beside
        // --help.
        if (file.empty()) {
            return Refusal("option '--settings' needs a file name");
        }
        commandLine.settingsFile = file;
    }
    if (parser.isSet(Options().help)) {
        commandLine.request = CommandLineRequest::PrintUsage;
    } else if (parser.isSet(Options().version)) {
        commandLine.request = CommandLineRequest::PrintVersion;
    }
    return commandLine;
}

std::optional<int> AnswerWithoutConsole(const CommandLine& commandLine, std::ostream& out,
                                        std::ostream& err) {
    switch (commandLine.request) {
        case CommandLineRequest::RunConsole:
            return std::nullopt;
        case CommandLineRequest::PrintVersion:
            out << kProgramName << ' ' << kProgramVersion << '\n';
            return 0;
        case CommandLineRequest::PrintUsage:
            out << UsageText();
            return 0;
        case CommandLineRequest::Refuse:
            err << kProgramName << ": " << commandLine.problem << '\n' << UsageText();
            return 2;
    }
    // Reached only if the request holds none of the enumerators; it counts as refused.
    return 2;
}

LoadedSettings LoadStartSettings(const CommandLine& commandLine, Reporter& reporter,
                                 std::ostream& err) {
    // A file the operator named must be there; the working directory's may well be absent.
    LoadedSettings loaded = LoadConsoleSettingsFrom(
        reporter, commandLine.settingsFile.value_or(kSettingsFileName),
        commandLine.settingsFile ? UnopenedSettingsFile::Problem : UnopenedSettingsFile::Traced);
    if (!loaded.load.fileRead && commandLine.settingsFile) {
        err << kProgramName << ": cannot read the settings file " << loaded.path
            << "; every unit starts at its default address\n";
    }
    return loaded;
}

}  // namespace orvanta

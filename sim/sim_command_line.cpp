/*
 * Lets Qt split the command line into options and values, then passes them as plain text to
 * BuildSimOptions, which judges the values. The parser learns its options from SimOptionList, so
 * both sides work from the same names.
 */
#include "sim/sim_command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <vector>

#include "commandline/parser_refusal.h"

namespace orvanta::sim {

namespace {

// "--port" is the parser's "port".
QString ParserName(std::string_view optionName) {
    optionName.remove_prefix(optionName.find_first_not_of('-'));
    return QString::fromLatin1(optionName.data(), std::ssize(optionName));
}

std::string RefusalText(const ParserRefusal& refusal) {
    switch (refusal.kind) {
        case ParserRefusal::Kind::UnknownOption:
            return "unknown option '" + refusal.argument + "'";
        case ParserRefusal::Kind::MissingValue:
            return refusal.argument + " needs a value";
        case ParserRefusal::Kind::UnexpectedValue:
            return refusal.argument + " takes no value";
        case ParserRefusal::Kind::Other:
            break;
    }
    return refusal.argument;
}

}  // namespace

SimOptionsResult ParseSimOptions(std::span<const std::string_view> args) {
    const std::vector<SimOption> options = SimOptionList();
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const SimOption& option : options) {
        parser.addOption(QCommandLineOption(
            ParserName(option.name), QString(),
            QString::fromLatin1(option.argument.data(), std::ssize(option.argument))));
    }
    const QStringList arguments = ParserArguments("tarlo-sim", args);
    // Unlike process(), parse() only reports a failure, which leaves the caller to print the text
    // and choose the exit.
    if (!parser.parse(arguments)) {
        return {{}, RefusalText(ExplainRefusal(parser, arguments))};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return {{}, "unknown option '" + ArgumentBytes(parser.positionalArguments().first()) + "'"};
    }
    std::vector<GivenOption> given;
    // The list follows the option table, not the command line. Values of one option keep their
    // given order, so "--port 5000 --port 6000" still ends with 6000.
    for (const SimOption& option : options) {
        const QString name = ParserName(option.name);
        if (option.argument.empty()) {
            // values() is empty for a switch, so isSet() is asked instead; a repeated switch gives
            // one entry.
            if (parser.isSet(name)) {
                given.push_back({std::string(option.name), {}});
            }
            continue;
        }
        for (const QString& value : parser.values(name)) {
            given.push_back({std::string(option.name), ArgumentBytes(value)});
        }
    }
    return BuildSimOptions(given);
}

}  // namespace orvanta::sim

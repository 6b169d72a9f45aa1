#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <span>
#include <string>
#include <string_view>

namespace orvanta {

// The command line for QCommandLineParser::parse(): the program's name, then the arguments.
// Each byte stands for the character of the same code (Latin-1), so that an argument goes back
// to exactly its bytes (ArgumentBytes), whatever its encoding: a file name is used as given.
QStringList ParserArguments(std::string_view programName, std::span<const std::string_view> args);
std::string ArgumentBytes(const QString& argument);

// Why QCommandLineParser::parse() refused a command line.
struct ParserRefusal {
    enum class Kind {
        UnknownOption,    // an option the program does not know
        MissingValue,     // an option that takes a value stood last, without one
        UnexpectedValue,  // a switch was given a value with '='
        Other,            // `argument` holds the parser's own text
    };
    Kind kind = Kind::Other;
    // The option as the command line spells it, without any "=value": "--colour", "-platform".
    std::string argument;
};

// Why `parser` refused `arguments` (as given to its parse()): the first unknown option, or else
// the option whose value is missing or not wanted.
ParserRefusal ExplainRefusal(const QCommandLineParser& parser, const QStringList& arguments);

}  // namespace orvanta

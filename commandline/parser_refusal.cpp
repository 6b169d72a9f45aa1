#include "commandline/parser_refusal.h"

namespace orvanta {

namespace {

// The option name in an argument: without its leading dashes and its "=value".
QString OptionName(const QString& argument) {
    qsizetype start = 0;
    while (start < argument.size() && start < 2 && argument[start] == u'-') {
        ++start;
    }
    return argument.mid(start).section(u'=', 0, 0);
}

// The first option argument (after the program's name) that names `name`, as it is spelled.
QString SpelledOption(const QStringList& arguments, const QString& name) {
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument.startsWith(u'-') && OptionName(argument) == name) {
            return argument.section(u'=', 0, 0);
        }
    }
    return QStringLiteral("--") + name;
}

// The parser names the option whose value it missed or did not want between quotes, as spelled
// ("Missing value after '--port'.").
QString QuotedOption(const QString& errorText) {
    const qsizetype open = errorText.indexOf(u'\'');
    const qsizetype close = open < 0 ? -1 : errorText.indexOf(u'\'', open + 1);
    return close < 0 ? QString() : errorText.mid(open + 1, close - open - 1);
}

}  // namespace

QStringList ParserArguments(std::string_view programName, std::span<const std::string_view> args) {
    QStringList arguments;
    arguments.reserve(static_cast<qsizetype>(args.size()) + 1);
    arguments.append(QString::fromLatin1(programName.data(), std::ssize(programName)));
    for (const std::string_view arg : args) {
        arguments.append(QString::fromLatin1(arg.data(), std::ssize(arg)));
    }
    return arguments;
}

std::string ArgumentBytes(const QString& argument) {
    return argument.toLatin1().toStdString();
}

ParserRefusal ExplainRefusal(const QCommandLineParser& parser, const QStringList& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        return {ParserRefusal::Kind::UnknownOption,
                ArgumentBytes(SpelledOption(arguments, unknown.first()))};
    }
    const QString option = QuotedOption(parser.errorText());
    if (option.isEmpty() || !option.startsWith(u'-')) {
        return {ParserRefusal::Kind::Other, ArgumentBytes(parser.errorText())};
    }
    // A value can only be missing after the last argument; any other refused value was one
    // given to a switch.
    const bool last = arguments.size() > 1 && arguments.last() == option;
    return {last ? ParserRefusal::Kind::MissingValue : ParserRefusal::Kind::UnexpectedValue,
            ArgumentBytes(option)};
}

}  // namespace orvanta

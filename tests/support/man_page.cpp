#include "tests/support/man_page.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace orvanta::test_support {

namespace {

// The arguments of a macro line: blank-separated, a double-quoted argument keeps its blanks.
std::vector<std::string> MacroArguments(std::string_view text) {
    std::vector<std::string> arguments;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        const bool quoted = text[at] == '"';
        const std::size_t end = text.find(quoted ? '"' : ' ', at + 1);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        arguments.emplace_back(text.substr(at + (quoted ? 1 : 0), stop - at - (quoted ? 1 : 0)));
        at = stop + 1;
    }
    return arguments;
}

// The macros that set their arguments in turn in two fonts, with nothing between them.
bool AlternatesFonts(std::string_view macro) {
    static const std::set<std::string_view> kAlternating = {".BI", ".BR", ".IB",
                                                            ".IR", ".RB", ".RI"};
    return kAlternating.contains(macro);
}

// A line of the manual page as it reads: without its macro, font changes, quotes and escapes.
std::string ManLineAsRead(const std::string& line) {
    std::string read = line;
    if (line.starts_with('.')) {
        const std::size_t blank = line.find(' ');
        const std::string macro = line.substr(0, blank);
        read.clear();
        if (blank != std::string::npos) {
            for (const std::string& argument : MacroArguments(line.substr(blank + 1))) {
                read += (read.empty() || AlternatesFonts(macro) ? "" : " ") + argument;
            }
        }
    }
    read = std::regex_replace(read, std::regex(R"(\\f[RBIP])"), "");
    read = std::regex_replace(read, std::regex(R"(\\\(aq)"), "'");
    read = std::regex_replace(read, std::regex(R"(\\-)"), "-");
    read = std::regex_replace(read, std::regex(R"(\\c$)"), "");
    std::erase(read, '"');
    return Squeezed(read);
}

}  // namespace

std::string Squeezed(std::string_view text) {
    std::string squeezed;
    for (const char c : text) {
        const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!blank || (!squeezed.empty() && squeezed.back() != ' ')) {
            squeezed += blank ? ' ' : c;
        }
    }
    return squeezed;
}

ManPage ReadManPage(const std::string& path) {
    std::ifstream file(path);
    EXPECT_TRUE(file.is_open()) << path;
    ManPage page;
    bool tagLine = false;  // the line after .TP, which holds the tag of a tagged paragraph
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with(".\\\"")) {
            continue;  // a comment
        }
        const std::string read = ManLineAsRead(line);
        if (tagLine && read.starts_with("-")) {
            page.optionLines.insert(read);
        }
        tagLine = line == ".TP";
        page.text += read + " ";
    }
    return page;
}

std::set<std::string> HelpOptionLines(const std::string& help) {
    std::set<std::string> lines;
    std::istringstream text(help);
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("  -")) {
            lines.insert(line.substr(2, line.find("  ", 2) - 2));
        }
    }
    return lines;
}

}  // namespace orvanta::test_support

#pragma once

#include <set>
#include <string>
#include <string_view>

// A program's manual page against its --help: the tests of both programs check that the page
// names every option the help prints, with the same argument.
namespace orvanta::test_support {

// Every white-space run as one blank.
std::string Squeezed(std::string_view text);

// A manual page as it reads, without its macros, font changes, quotes and escapes.
struct ManPage {
    std::set<std::string> optionLines;  // the tags of its tagged paragraphs that start with '-'
    std::string text;                   // everything it says, squeezed
};

// The page in the file at `path`; an unreadable file fails the test that asked.
ManPage ReadManPage(const std::string& path);

// The option lines of a --help text: "  --delay-ms [UNIT:]MS    hold ..." gives
// "--delay-ms [UNIT:]MS", "  -h, --help   print ..." gives "-h, --help".
std::set<std::string> HelpOptionLines(const std::string& help);

}  // namespace orvanta::test_support

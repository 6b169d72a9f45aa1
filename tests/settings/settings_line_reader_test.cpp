/*
 * Checks how bytes already in memory are split into setting lines. Each call to ReadSettingsLine
 * fills in the next line that is neither blank nor a comment, with its number in the file and a
 * mark if it was cut, and returns false at the end. Lines are held to 255 characters, and a byte
 * of value 255 ends the reading wherever it stands.
 */
#include "settings/settings_line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace orvanta {
namespace {

// Every line the reader gives for `bytes`, plus one more read past the end, which must also
// report the end.
std::vector<std::string> ReadAllLines(std::string_view bytes) {
    SettingsLineReader reader(bytes);
    std::vector<std::string> lines;
    SettingsLine line;
    while (reader.ReadSettingsLine(line)) {
        // Copied into a string of its own, so the list does not depend on what the next read does
        // to line.text.
        lines.emplace_back(line.text);
    }
    EXPECT_FALSE(reader.ReadSettingsLine(line)) << "read past the end";
    return lines;
}

TEST(SettingsLineReader, SplitsFilesIntoLines) {
    const std::string longLine = std::string(255, 'a') + "X" + std::string(44, 'b');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The long comment is "#" plus 254 blanks, 255 characters in all, so its "*a:1" falls just
    // past the limit and must be skipped with the comment. The NUL case passes its length, 14,
    // because a string built from the bare literal would stop at the NUL.
    const Case cases[] = {
        {"empty file", "", {}},
        {"line feeds", "*a:1\n*b:2\n", {"*a:1", "*b:2"}},
        {"returns and blank lines", "\r\n\r\n*a:1\r\n\n\n*b:2\r", {"*a:1", "*b:2"}},
        {"last line without line end", "*a:1\n*b:2", {"*a:1", "*b:2"}},
        {"blanks kept", "  *a : 1 \t\n", {"  *a : 1 \t"}},
        {"comments dropped", "#one\n*a:1\n# two\n#\n*b:2\n#last", {"*a:1", "*b:2"}},
        {"only comments", "#one\n#two\n", {}},
        {"comment mark later in line kept", "*a:1 #note\n", {"*a:1 #note"}},
        {"300 characters: the first 255 kept, the rest skipped",
         longLine + "\n*c\n",
         {std::string(255, 'a'), "*c"}},
        {"long comment: its tail is no setting",
         "#" + std::string(254, ' ') + "*a:1\n*b:2\n",
         {"*b:2"}},
        {"long line cut by byte 255", longLine + "\xff*c\n", {std::string(255, 'a')}},
        {"255 characters and a line end",
         std::string(255, 'c') + "\n*d\n",
         {std::string(255, 'c'), "*d"}},
        {"256 characters: the 256th is skipped, the line end ends it",
         std::string(255, 'c') + "Z\n*d\n",
         {std::string(255, 'c'), "*d"}},
        {"byte 255 ends the file inside a line", "*a:1\n*b:2\xff*c:3\n*d:4\n", {"*a:1", "*b:2"}},
        {"byte 255 at the start of a line", "*a:1\n\xff*c:3\n", {"*a:1"}},
        {"byte 255 after a comment", "#note\xff*c:3\n", {}},
        {"NUL byte ends the text", std::string("*a:1\0*b:2\n*c:3", 14), {"*a:1", "*c:3"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadAllLines(c.bytes), c.lines) << c.what;
    }
}

TEST(SettingsLineReader, NumbersLinesOverEveryLineEndAndMarksCutLines) {
    const std::string bytes = "*a\r\n\r\n#c\n*d\r*e\n\n" + std::string(256, 'x') + "\r\n" +
                              std::string(255, 'y') + "\n*f";
    SettingsLineReader reader(bytes);
    using Line = std::tuple<std::string, int, bool>;  // text, number, cut
    std::vector<Line> lines;
    SettingsLine line;
    while (reader.ReadSettingsLine(line)) {
        lines.emplace_back(line.text, line.number, line.cut);
    }
    EXPECT_EQ(lines, (std::vector<Line>{{"*a", 1, false},
                                        {"*d", 4, false},
                                        {"*e", 5, false},
                                        {std::string(255, 'x'), 7, true},
                                        {std::string(255, 'y'), 8, false},
                                        {"*f", 9, false}}));
}

}  // namespace
}  // namespace orvanta

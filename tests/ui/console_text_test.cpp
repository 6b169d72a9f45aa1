/*
 * Checks the conversion between console bytes and QString. Bytes that form valid UTF-8 are
 * expected to decode as UTF-8, and other input as Latin-1, one character for each byte. A table
 * drives the decoding. Plain tests cover the way back, which takes the encoding EncodingOf found
 * in the bytes, and the cutting of a text to a byte limit.
 */
#include "ui/console_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/qt_test_printers.h"

namespace orvanta {
namespace {

struct Decoding {
    const char* name;
    std::string bytes;
    QString shown;
};

void PrintTo(const Decoding& row, std::ostream* out) {
    *out << row.name;
}

class ConsoleTextDecoding : public ::testing::TestWithParam<Decoding> {};

TEST_P(ConsoleTextDecoding, ShowsUtf8AsUtf8AndAnythingElseAsLatin1) {
    EXPECT_EQ(ui::FromConsoleText(GetParam().bytes), GetParam().shown);
}

// A single invalid byte turns the whole text to Latin-1: C3 A9 20 E9 is expected as four
// characters, although its first two bytes alone are valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConsoleTextDecoding,
    ::testing::Values(
        Decoding{"Empty", "", QString()}, Decoding{"Ascii", "rig-3", QStringLiteral("rig-3")},
        Decoding{"Utf8", "cam\xC3\xA9ra", QStringLiteral(u"cam\u00E9ra")},
        Decoding{"Latin1", "cam\xE9ra", QStringLiteral(u"cam\u00E9ra")},
        Decoding{"Utf8CutShortAtTheEnd", "cam\xC3", QStringLiteral(u"cam\u00C3")},
        Decoding{"OverlongUtf8", "\xC0\xAF", QStringLiteral(u"\u00C0\u00AF")},
        Decoding{"Utf8Surrogate", "\xED\xA0\x80", QStringLiteral(u"\u00ED\u00A0\u0080")},
        Decoding{"Utf8ThenLatin1", "\xC3\xA9 \xE9", QStringLiteral(u"\u00C3\u00A9 \u00E9")},
        Decoding{"ByteOrderMarkKept", "\xEF\xBB\xBFrig", QStringLiteral(u"\uFEFFrig")}),
    [](const ::testing::TestParamInfo<Decoding>& row) { return std::string(row.param.name); });

TEST(ConsoleText, TypedTextIsUtf8AndATextKeepsTheEncodingItCameIn) {
    EXPECT_EQ(ui::ToConsoleText(QStringLiteral(u"cam\u00E9ra")), "cam\xC3\xA9ra");
    for (const std::string bytes : {"cam\xC3\xA9ra", "cam\xE9ra", "\xEF\xBB\xBFrig"}) {
        // The encoding is read from the original bytes because the decoded text no longer shows
        // it: the first two samples decode to the same QString.
        const ui::TextEncoding encoding = ui::EncodingOf(bytes);
        EXPECT_EQ(ui::ToConsoleText(ui::FromConsoleText(bytes), encoding), bytes) << bytes;
    }
    EXPECT_EQ(ui::EncodingOf("cam\xE9ra"), ui::TextEncoding::Latin1);
    EXPECT_EQ(ui::EncodingOf("rig-3"), ui::TextEncoding::Utf8);
}

TEST(ConsoleText, CuttingNeverSplitsAUtf8Character) {
    // The limit counts bytes. Two three-byte characters cut to 5 leave only the first, since bytes
    // 4 and 5 are an unfinished second one.
    const struct {
        std::string text;
        std::size_t limit;
        std::string cut;
    } cases[] = {
        {"rig-3", 99, "rig-3"},
        {"rig-3", 3, "rig"},
        {"ab\xC3\xA9", 3, "ab"},          // é would be split: left out whole
        {"ab\xC3\xA9", 4, "ab\xC3\xA9"},  // fits exactly
        {"ab\xE9xy", 3, "ab\xE9"},        // Latin-1: one byte, one character
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::CutConsoleText(c.text, c.limit), c.cut) << c.text << " to " << c.limit;
    }
}

}  // namespace
}  // namespace orvanta

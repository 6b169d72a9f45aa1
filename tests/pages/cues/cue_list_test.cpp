/*
 * Checks cue numbers and the list that holds them. Number texts are parsed and written back, or
 * refused; lists built from such texts then show which number a new cue gets and that an edit
 * cannot repeat a number.
 */
#include "pages/cues/cue_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace orvanta {
namespace {

// The text must be one that Parse accepts, because the result is dereferenced without a check.
CueNumber Number(const char* text) {
    return *CueNumber::Parse(text);
}

struct NumberText {
    const char* name;
    const char* text;
    std::optional<std::string> reads;  // as text() gives it back; nothing: refused
};

void PrintTo(const NumberText& row, std::ostream* out) {
    *out << row.name;
}

class CueNumberText : public ::testing::TestWithParam<NumberText> {};

// The first check compares acceptance with refusal and ends the test on a mismatch, so both
// dereferences below have a value behind them. "4.500" must come back as "4.5".
TEST_P(CueNumberText, ReadsBackAsWritten) {
    const std::optional<CueNumber> number = CueNumber::Parse(GetParam().text);
    ASSERT_EQ(number.has_value(), GetParam().reads.has_value());
    if (number) {
        EXPECT_EQ(number->text(), *GetParam().reads);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CueNumberText,
    ::testing::Values(
        NumberText{"Whole", "3", "3"}, NumberText{"Half", "2.5", "2.5"},
        NumberText{"Thousandths", "10.125", "10.125"}, NumberText{"TrailingZeros", "4.500", "4.5"},
        NumberText{"LargestNumber", "999999.999", "999999.999"},
        NumberText{"Zero", "0", std::nullopt}, NumberText{"FourDecimals", "1.2345", std::nullopt},
        NumberText{"PointAlone", "3.", std::nullopt}, NumberText{"Negative", "-1", std::nullopt},
        NumberText{"Comma", "2,5", std::nullopt}, NumberText{"TooLarge", "1000000", std::nullopt},
        NumberText{"Empty", "", std::nullopt}),
    [](const ::testing::TestParamInfo<NumberText>& row) { return std::string(row.param.name); });

// Inserting at size() appends. The numbers must differ, since insert refuses a repeat and its
// result is not looked at here.
CueList ListOf(const std::vector<const char*>& numbers) {
    CueList list;
    for (const char* number : numbers) {
        Cue cue;
        cue.number = Number(number);
        list.insert(list.size(), cue);
    }
    return list;
}

// Without an index the new cue goes last: after 5 comes 6. After index 1 the next whole number, 3,
// fits below 5; after index 0 the 2 is taken, so it becomes 1.5. Between 1 and 1.001 no thousandth
// is free, and there is no number to give.
TEST(CueList, ANewCueTakesTheNextWholeNumberOrGoesHalfway) {
    EXPECT_EQ(ListOf({}).numberAfter(std::nullopt)->text(), "1");
    EXPECT_EQ(ListOf({"1", "2", "5"}).numberAfter(std::nullopt)->text(), "6");
    EXPECT_EQ(ListOf({"1", "2", "5"}).numberAfter(1)->text(), "3");
    EXPECT_EQ(ListOf({"1", "2", "5"}).numberAfter(0)->text(), "1.5");
    EXPECT_EQ(ListOf({"1", "1.001"}).numberAfter(0), std::nullopt);
}

TEST(CueList, NoEditRepeatsANumber) {
    CueList list = ListOf({"1", "2"});
    Cue copy = list.at(0);
    EXPECT_FALSE(list.insert(2, copy));
    EXPECT_FALSE(list.replace(1, copy));
    // A cue may be replaced by one with its own number; just the numbers of the other cues count.
    EXPECT_TRUE(list.replace(0, copy));
    copy.number = Number("7");
    EXPECT_TRUE(list.replace(1, copy));
    // Cue 7 now stands before cue 1, so the order of the list is free of the order of the numbers.
    list.move(1, 0);
    EXPECT_EQ(list.at(0).number.text(), "7");
    EXPECT_FALSE(NumbersUnique({list.at(0), list.at(0)}));
}

}  // namespace
}  // namespace orvanta

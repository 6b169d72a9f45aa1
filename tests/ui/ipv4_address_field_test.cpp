/*
 * Feeds typed texts to the address field's validator and checks whether each is taken. Unfinished
 * addresses have to be Acceptable, so an empty text or 192.168. passes, while a text that no
 * further typing could turn into a dotted quad is refused.
 */
#include "ui/ipv4_address_field.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta {
namespace {

struct TypedAddress {
    const char* name;
    const char* text;
    bool taken;
};

class PartialAddressTest : public ::testing::TestWithParam<TypedAddress> {};

TEST_P(PartialAddressTest, FieldTakesPartialDottedQuadsOnly) {
    ui::PartialAddressValidator validator;
    QString text = QString::fromUtf8(GetParam().text);
    int position = 0;
    // Intermediate counts as not taken, just like Invalid, because the result is compared with
    // Acceptable alone.
    EXPECT_EQ(validator.validate(text, position) == QValidator::Acceptable, GetParam().taken);
}

// 1.2.3.4. is refused because its last dot opens a fifth part. The Arabic-Indic digit is a digit
// in Unicode but not one of 0 to 9.
INSTANTIATE_TEST_SUITE_P(
    Typed, PartialAddressTest,
    ::testing::Values(
        TypedAddress{"Empty", "", true}, TypedAddress{"OnePart", "192", true},
        TypedAddress{"TrailingDot", "192.168.", true}, TypedAddress{"EmptyParts", "..", true},
        TypedAddress{"Whole", "10.0.255.1", true}, TypedAddress{"Zero", "0.0.0.0", true},
        TypedAddress{"PartAbove255", "10.256.0.1", false},
        TypedAddress{"LeadingZero", "10.01.0.1", false}, TypedAddress{"FourDigits", "1000", false},
        TypedAddress{"FiveParts", "1.2.3.4.", false}, TypedAddress{"Letter", "10.a.0.1", false},
        TypedAddress{"Sign", "+1", false}, TypedAddress{"ArabicIndicDigit", "\xd9\xa1", false},
        TypedAddress{"Space", "10 .0", false}),
    [](const ::testing::TestParamInfo<TypedAddress>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orvanta

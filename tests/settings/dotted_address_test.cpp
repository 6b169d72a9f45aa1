/*
 * Checks the conversion between dotted text and a 32-bit address, with the first number in the
 * highest byte. Three functions look at the same text: one gives an optional address, one gives 0
 * for unusable text, and one gives the reason as a phrase or null. Formatting is then checked
 * against reading.
 */
#include "settings/dotted_address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace orvanta {
namespace {

constexpr const char* kIncomplete = "is not an IPv4 address: it does not hold four numbers";
constexpr const char* kPartTooLarge = "is not an IPv4 address: a part is above 255";

TEST(DottedAddress, ReadsFourNumbersLikeScanfEachUpTo255) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> address;
        const char* problem;
    };
    const Case cases[] = {
        {"10.0.0.21", 0x0A000015, nullptr},
        {"192.168.1.200", 0xC0A801C8, nullptr},
        {"0.0.0.0", 0, nullptr},
        {"255.255.255.255", 0xFFFFFFFF, nullptr},
        {"127.0.0.1 main rig", 0x7F000001, nullptr},
        {" 10. 0.\t0. 1", 0x0A000001, nullptr},
        {"+10.0.0.1", 0x0A000001, nullptr},
        {"-0.0.0.1", 0x00000001, nullptr},
        {std::string(56, ' ') + "1.2.3.4", 0x01020304, nullptr},
        // A part above 255 never spills into its neighbours.
        {"10.0.0.300", std::nullopt, kPartTooLarge},
        {"300.1.1.1", std::nullopt, kPartTooLarge},
        {"1.256.0.0", std::nullopt, kPartTooLarge},
        {"0.0.0.4294967296", std::nullopt, kPartTooLarge},
        {"0.0.0.4294967301", std::nullopt, kPartTooLarge},
        {"-1.0.0.0", std::nullopt, kPartTooLarge},
        {"0.0.0.99999999999999999999999", std::nullopt, kPartTooLarge},
        // Fewer than four numbers.
        {"", std::nullopt, kIncomplete},
        {"localhost", std::nullopt, kIncomplete},
        {"10.0.0", std::nullopt, kIncomplete},
        {"10.0.0.", std::nullopt, kIncomplete},
        {"10 .0.0.1", std::nullopt, kIncomplete},
        {"10..0.1", std::nullopt, kIncomplete},
        {"No Entry", std::nullopt, kIncomplete},
        {std::string(60, ' ') + "1.2.3.4", std::nullopt, kIncomplete},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadDottedAddress(c.text), c.address) << '"' << c.text << '"';
        EXPECT_EQ(ParseDottedAddress(c.text), c.address.value_or(0)) << '"' << c.text << '"';
        const char* problem = DottedAddressProblem(c.text);
        // EXPECT_STREQ accepts null pointers and treats two nulls as equal, which covers the valid
        // addresses.
        EXPECT_STREQ(problem, c.problem) << '"' << c.text << '"';
    }
}

TEST(DottedAddress, FormatsMostSignificantByteFirstAndReadsBack) {
    for (const std::uint32_t address : {0x00000000u, 0x0A000015u, 0xC0A801C8u, 0xFFFFFFFFu}) {
        EXPECT_EQ(ReadDottedAddress(FormatDottedAddress(address)), address) << address;
    }
    // The round trip would also hold if both directions swapped the bytes, so the text itself is
    // pinned.
    EXPECT_EQ(FormatDottedAddress(0xC0A801C8), "192.168.1.200");
}

}  // namespace
}  // namespace orvanta
